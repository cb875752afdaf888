/*
 * Small builders for engine snapshots used by the viewer tests: coordinates by row and column, a
 * map's cells, and robots and bases filled with fixed stats. Only a robot's id, team, position,
 * hitpoints and cooldowns can be chosen.
 */
#include "support/Snapshots.h"

namespace krellix2d::test {

krellix::Coord rc(int row, int column)
{
    // Coord takes the column first, so rows and columns are swapped here.
    return krellix::Coord(column, row);
}

krellix::GameInitState initState(int width, int height, const std::vector<std::string>& teamNames)
{
    krellix::GameInitState state;
    for (int row = 0; row < height; ++row)
        for (int column = -(row / 2); column <= width - 1 - row / 2; ++column)
            state.cells.push_back(rc(row, column));
    for (std::size_t i = 0; i < teamNames.size(); ++i)
        state.teams.push_back(krellix::TeamInfo{static_cast<std::int32_t>(i), teamNames[i]});
    return state;
}

krellix::RobotState robot(const RobotSpec& spec)
{
    krellix::RobotState state;
    state.id = spec.id;
    state.teamId = spec.teamId;
    state.coord = spec.coord;
    state.hitpoints = spec.hitpoints;
    state.maxHitpoints = spec.maxHitpoints;
    state.cooldown = spec.cooldown;
    state.maxCooldown = spec.maxCooldown;
    // View, shoot and transmit distances are the same for every test robot.
    state.viewDistance = 5;
    state.shootDistance = 3;
    state.transmitDistance = 4;
    return state;
}

krellix::BaseState base(std::int32_t id, std::int32_t teamId, const krellix::Coord& coord)
{
    krellix::BaseState state;
    state.id = id;
    state.teamId = teamId;
    state.coord = coord;
    // Every base has 20 of 20 hitpoints and no cooldown set.
    state.hitpoints = 20;
    state.maxHitpoints = 20;
    state.maxCooldown = 5;
    return state;
}

} // namespace krellix2d::test
