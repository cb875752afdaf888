#pragma once

#include "krellix/GameState.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace krellix2d {

// Counts the robots and bases of every team in a frame. A row holds the
// robot counts of the teams in the order given, then their base counts;
// objects of other teams (neutral bases) are not counted.
class TeamTally {
public:
    explicit TeamTally(const std::vector<std::int32_t>& teamIds);

    std::size_t getTeamCount() const { return teamCount; }
    std::size_t getRowSize() const { return 2 * teamCount; }
    // Adds a frame's counts to the row, which holds getRowSize values.
    void count(const krellix::GameState& frame, std::int32_t* row) const;
    std::vector<std::int32_t> count(const krellix::GameState& frame) const;

private:
    // Position of a team id in the list, or -1.
    int positionOf(std::int32_t teamId) const;

    std::size_t teamCount;
    // Sorted by id: ids come from files, so no table indexed by them.
    std::vector<std::pair<std::int32_t, int>> positions;
};

} // namespace krellix2d
