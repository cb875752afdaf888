#include "league/LeagueSchedule.h"

#include <stdexcept>
#include <string>

namespace league {

LeagueSchedule::LeagueSchedule(std::size_t programs, std::size_t mapCount, std::uint32_t seeds, std::uint32_t seed)
    : maps(mapCount), seedsPerPairing(seeds), firstSeed(seed), gameCount(countGames(programs, mapCount, seeds))
{
    for (std::size_t a = 0; a < programs; ++a)
        for (std::size_t b = a + 1; b < programs; ++b)
            pairs.emplace_back(a, b);
}

std::uint64_t LeagueSchedule::countGames(std::size_t programs, std::size_t maps, std::uint32_t seedsPerPairing)
{
    const std::uint64_t pairCount = programs < 2 ? 0 : static_cast<std::uint64_t>(programs) * (programs - 1) / 2;
    return pairCount * maps * seedsPerPairing * 2;
}

ScheduledGame LeagueSchedule::game(std::uint64_t index) const
{
    if (index >= gameCount)
        throw std::out_of_range("No game " + std::to_string(index) + " in a league of " + std::to_string(gameCount));
    ScheduledGame game;
    game.index = index;
    const bool exchanged = index % 2 == 1;
    std::uint64_t rest = index / 2;
    game.seed = firstSeed + static_cast<std::uint32_t>(rest % seedsPerPairing);
    rest /= seedsPerPairing;
    game.map = static_cast<std::size_t>(rest % maps);
    const auto& pair = pairs[static_cast<std::size_t>(rest / maps)];
    game.first = exchanged ? pair.second : pair.first;
    game.second = exchanged ? pair.first : pair.second;
    return game;
}

} // namespace league
