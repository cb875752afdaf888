#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace krellix {
struct TournamentGame;
}

namespace league {

// How one game of a league ended. Which programs played it, on which map and
// with which seed follows from its index (LeagueSchedule).
struct GameRecord {
    enum class Outcome { NotPlayed, Won, Draw, Stopped, Failed, NotLoaded };

    std::uint64_t index = 0;
    Outcome outcome = Outcome::NotPlayed;
    // The side that won (0: the team declared first, 1: the other), or -1.
    int winnerSide = -1;
    std::int32_t turns = 0;
    // Why the game failed or could not be loaded, or which team forfeited
    // (a team that forfeits loses the game).
    std::string error;

    // Decides the league's outcome of a played game.
    static GameRecord fromTournamentGame(std::uint64_t index, const krellix::TournamentGame& game);

    // Won and drawn games count for the standings and ratings; the others
    // have no result.
    bool isDecided() const { return outcome == Outcome::Won || outcome == Outcome::Draw; }
    bool hasTurns() const { return outcome != Outcome::NotPlayed && outcome != Outcome::NotLoaded; }

    static const char* outcomeName(Outcome outcome);
    static std::optional<Outcome> outcomeFromName(const std::string& name);

    bool operator==(const GameRecord& other) const
    {
        return index == other.index && outcome == other.outcome && winnerSide == other.winnerSide &&
               turns == other.turns && error == other.error;
    }
};

} // namespace league
