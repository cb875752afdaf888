#pragma once

#include "krellix/OccupancyGrid.h"
#include "krellix/ScriptRobotController.h"
#include "krellix/ScriptViewArena.h"
#include "krellix/TeamBatch.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace krellix {

class GameBase;
class GameCell;
class GameRobot;
class GameWorld;
class Team;
class TeamBatchProgram;

// Plays the turns of one world: playTurn builds robots, lets every robot see,
// runs the programs and settles shots, messages and moves; endTurn, called
// after the turn's snapshot, carries the results out. Every program decides
// on the same board: nothing moves before all programs have run. A world
// without a map has nothing to play.
class TurnResolver {
public:
    explicit TurnResolver(GameWorld* world);
    // Ends the programs started for teams (their batches).
    ~TurnResolver();
    TurnResolver(const TurnResolver&) = delete;
    TurnResolver& operator=(const TurnResolver&) = delete;

    // An error thrown by a robot program in the engine ends the programs of
    // the turn run in the engine: the later ones do not run. The turn still
    // settles the shots, messages and moves recorded so far, so that endTurn
    // can finish it whole, and then passes the error on as "Team NAME
    // (PROGRAM) stopped the game in turn T: TEXT". A team whose batch program
    // fails forfeits instead (GameWorld::recordForfeit) and the turn goes on.
    void playTurn();
    void endTurn();
    // Whether the last playTurn settled its turn, so that endTurn can finish
    // it: after a program's error too, but not after an error of its own.
    bool isTurnSettled() const { return settled; }

    // The iteration number of the turn playTurn plays next: 0 for a new
    // resolver, one more after every endTurn.
    std::int32_t getTurn() const { return turn; }

private:
    void constructRobots();
    void perceive();
    void runPrograms();
    std::runtime_error programFailure(const Team& team, const std::string& what) const;
    void sendBatches();
    void receiveBatches();
    void resolveShots();
    void deliverMessages();
    void resolveMoves();
    void perceive(std::size_t order);
    struct Transmission {
        GameRobot* sender;
        std::size_t offset;
        std::size_t firstReceiver;
        std::size_t receiverCount;
    };
    void findReceivers(Transmission& transmission, std::size_t& receiverCount);
    // The same phases through the map's own lookups, for maps too sparse for the grid.
    void perceiveThroughMap();
    void deliverMessagesThroughMap();
    void resolveMovesThroughMap();

    GameWorld* world;
    std::int32_t turn = 0;
    bool settled = false;

    // Per team id: a program that plays the team's robots together, started
    // on the team's first turn and kept for the resolver's life.
    struct TeamSlot {
        const Team* team = nullptr;
        TeamBatchProgram* program = nullptr;
        std::unique_ptr<TeamBatch> batch;
        std::vector<GameRobot*> robots;
        bool sent = false;
    };
    std::vector<TeamSlot> teamSlots;

    // Scratch space reused from turn to turn; it carries nothing over.
    OccupancyGrid grid;
    bool gridUsable = false;
    ScriptViewArena viewArena;
    // Per robot, in robot order, where its robots in view stand: seenRobots from seenStarts[robot].
    std::vector<SeenRobot> seenRobots;
    std::vector<std::size_t> seenStarts;
    std::vector<GameCell*> cellsInRange;
    // Per robot, in robot order: whether its program runs here this turn.
    std::vector<char> runsInEngine;
    std::vector<GameBase*> contestedBases;
    std::vector<GameRobot*> doomedRobots;
    std::vector<Transmission> transmissions;
    // Receivers as positions in the robot list, each transmission's one after another.
    std::vector<std::uint32_t> receivers;
    std::vector<std::uint32_t> messageCounts;
    std::vector<std::uint32_t> inboxEnds;
    std::vector<const std::int32_t*> inboxRecords;
    // The values of this turn's messages; reused once no inbox refers to it any more.
    std::shared_ptr<std::vector<std::int32_t>> messageStore;
    std::vector<std::int32_t> claims;
    std::vector<std::size_t> claimedCells;
    std::vector<std::size_t> contestedCells;
};

} // namespace krellix
