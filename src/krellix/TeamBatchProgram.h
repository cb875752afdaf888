#pragma once

#include "krellix/Script.h"
#include "krellix/TeamBatch.h"

#include <memory>

namespace krellix {

class GameMap;
class Team;

// A program that the turn plays a team at a time through a TeamBatch rather
// than robot by robot through execute.
class TeamBatchProgram : public Script {
public:
    // Refuses: a batch program has no call for a single robot.
    void execute(RobotController* controller) override;

    // Starts the program for one team of a run on the given map (which must
    // outlive the batch). Ending the batch ends the program for that team.
    virtual std::unique_ptr<TeamBatch> startTeam(const Team& team, const GameMap& map) = 0;
};

} // namespace krellix
