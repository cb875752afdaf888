#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krellix2d::test {

// Coordinate by row and column, the order the boards in the tests are read in.
krellix::Coord rc(int row, int column);

// The cells of a rectangular map of the given size, laid out like the engine's.
krellix::GameInitState initState(int width, int height, const std::vector<std::string>& teamNames);

struct RobotSpec {
    std::int32_t id = 0;
    std::int32_t teamId = 0;
    krellix::Coord coord;
    std::int32_t hitpoints = 10;
    std::int32_t maxHitpoints = 10;
    std::int32_t cooldown = 0;
    std::int32_t maxCooldown = 3;
};

krellix::RobotState robot(const RobotSpec& spec);
krellix::BaseState base(std::int32_t id, std::int32_t teamId, const krellix::Coord& coord);

} // namespace krellix2d::test
