#pragma once

#include <cstddef>
#include <cstdint>

namespace league {

// One game of a league, by the indices of its programs and map.
struct ScheduledGame {
    std::uint64_t index = 0;
    // In side order: first is declared first in the game (team 0) and is dealt
    // the first team base.
    std::size_t first = 0;
    std::size_t second = 0;
    std::size_t map = 0;
    std::uint32_t seed = 0;
};

// The round robin: every pair of programs meets on every map with every seed,
// and every seed is played from both sides, first with the program listed
// earlier as team 0, then with the teams exchanged (the same bases, dealt to
// the other program). Games are numbered pair by pair (0-1, 0-2, ..., 1-2,
// ...), within a pair map by map, then seed by seed, then side by side.
class LeagueSchedule {
public:
    LeagueSchedule(std::size_t programs, std::size_t maps, std::uint32_t seedsPerPairing, std::uint32_t firstSeed);

    static std::uint64_t countGames(std::size_t programs, std::size_t maps, std::uint32_t seedsPerPairing);
    std::uint64_t getGameCount() const { return gameCount; }
    // Throws std::out_of_range past the last game.
    ScheduledGame game(std::uint64_t index) const;

private:
    std::size_t programs;
    std::size_t maps;
    std::uint32_t seedsPerPairing;
    std::uint32_t firstSeed;
    std::uint64_t gameCount;
};

} // namespace league
