#pragma once

#include "krellix/Coord.h"
#include "krellix/TeamInfo.h"

#include <vector>

namespace krellix {

class GameWorld;

// The board and the teams, sent once before the first turn of a run.
class GameInitState {
public:
    GameInitState() = default;
    explicit GameInitState(const GameWorld& world);

    // In map order.
    std::vector<Coord> cells;
    std::vector<TeamInfo> teams;

    const std::vector<Coord>& getCells() const { return cells; }
    const std::vector<TeamInfo>& getTeams() const { return teams; }

    bool operator==(const GameInitState& other) const { return cells == other.cells && teams == other.teams; }
};

} // namespace krellix
