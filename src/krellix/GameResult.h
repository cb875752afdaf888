#pragma once

#include "krellix/TeamForfeit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krellix {

class GameWorld;

// How a played game stands at its end, counted per team.
struct GameResult {
    struct TeamResult {
        std::int32_t id = 0;
        std::string name;
        int robots = 0;
        int bases = 0;
        // The program string of the team's line.
        std::string program;
    };

    GameResult() = default;
    GameResult(const GameWorld& world, std::int32_t turns);

    // -1 when no team has won.
    std::int32_t winnerId = -1;
    std::string winnerName;
    std::int32_t turns = 0;
    bool turnLimitReached = false;
    // Stopped on request before the game was decided.
    bool stopped = false;
    // The only team left with robots had forfeited: the game is over and
    // nobody won (a team that forfeited never wins).
    bool survivorForfeited = false;
    // Why the run ended early, or empty.
    std::string error;
    std::vector<TeamResult> teams;
    int neutralBases = 0;
    // The seed that placed the bases.
    std::uint32_t seed = 0;
    // Teams that gave up during the game, in the order they did.
    std::vector<TeamForfeit> forfeits;

    bool hasWinner() const { return winnerId >= 0; }
};

} // namespace krellix
