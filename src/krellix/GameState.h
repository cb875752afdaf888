#pragma once

#include "krellix/BaseState.h"
#include "krellix/RobotState.h"
#include "krellix/TeamForfeit.h"

#include <cstdint>
#include <vector>

namespace krellix {

class GameWorld;

// Every robot and base of one turn, in the world's order.
class GameState {
public:
    GameState() = default;
    GameState(const GameWorld& world, std::int32_t iteration);

    std::vector<RobotState> robots;
    std::vector<BaseState> bases;
    std::int32_t iteration = 0;
    // Every team that has forfeited up to this turn, in the order they did.
    std::vector<TeamForfeit> forfeits;

    const std::vector<RobotState>& getRobots() const { return robots; }
    const std::vector<BaseState>& getBases() const { return bases; }
    std::int32_t getIteration() const { return iteration; }
    const std::vector<TeamForfeit>& getForfeits() const { return forfeits; }

    bool operator==(const GameState& other) const
    {
        return iteration == other.iteration && robots == other.robots && bases == other.bases &&
               forfeits == other.forfeits;
    }
    bool operator!=(const GameState& other) const { return !(*this == other); }
};

} // namespace krellix
