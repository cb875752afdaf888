/*
 * Counts a frame's robots and bases per team into a row of 2 × teamCount integers: robot counts
 * first, in the order the ids were given, then base counts. The constructor sorts (id, position)
 * pairs once, so positionOf can binary-search any id. Ids not in the list get -1 and are skipped.
 */
#include "krellix2d/TeamTally.h"

#include <algorithm>

namespace krellix2d {

TeamTally::TeamTally(const std::vector<std::int32_t>& teamIds) : teamCount(teamIds.size())
{
    for (std::size_t i = 0; i < teamIds.size(); ++i)
        positions.emplace_back(teamIds[i], static_cast<int>(i));
    std::sort(positions.begin(), positions.end());
}

int TeamTally::positionOf(std::int32_t teamId) const
{
    // Pairing with -1 sorts before every stored position, so lower_bound lands on the first entry
    // of that id. For ids {7, 3} the pairs are (3,1),(7,0), and positionOf(3) is 1.
    const auto found = std::lower_bound(positions.begin(), positions.end(), std::make_pair(teamId, -1));
    return found != positions.end() && found->first == teamId ? found->second : -1;
}

void TeamTally::count(const krellix::GameState& frame, std::int32_t* row) const
{
    // Robots of a team mostly follow each other in a frame.
    std::int32_t lastTeam = 0;
    // The cache starts as team 0 with its real position, so robots of team 0 at the front are
    // counted.
    int lastPosition = positionOf(0);
    for (const krellix::RobotState& robot : frame.robots) {
        if (robot.teamId != lastTeam) {
            lastTeam = robot.teamId;
            lastPosition = positionOf(lastTeam);
        }
        if (lastPosition >= 0)
            ++row[lastPosition];
    }
    for (const krellix::BaseState& base : frame.bases) {
        const int position = positionOf(base.teamId);
        if (position >= 0)
            ++row[teamCount + static_cast<std::size_t>(position)];
    }
}

std::vector<std::int32_t> TeamTally::count(const krellix::GameState& frame) const
{
    std::vector<std::int32_t> row(getRowSize(), 0);
    count(frame, row.data());
    return row;
}

} // namespace krellix2d
