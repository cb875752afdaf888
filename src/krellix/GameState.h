#pragma once

#include "krellix/BaseState.h"
#include "krellix/RobotState.h"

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

    const std::vector<RobotState>& getRobots() const { return robots; }
    const std::vector<BaseState>& getBases() const { return bases; }
    std::int32_t getIteration() const { return iteration; }

    bool operator==(const GameState& other) const
    {
        return iteration == other.iteration && robots == other.robots && bases == other.bases;
    }
    bool operator!=(const GameState& other) const { return !(*this == other); }
};

} // namespace krellix
