/*
 * Plays a turn in phases: bases construct robots, an occupancy grid is built from the map, robots
 * and bases, robots perceive, programs decide, then shots, messages and moves are resolved;
 * endTurn then removes dead robots, carries out the moves and advances the turn counter. Each
 * phase that uses the grid falls back to walking map cells when the grid could not be prepared or
 * filled. The grid, scratch vectors and per-team batch slots persist across turns and are reused;
 * a started batch stays with its slot until it fails or the slot is taken by another team.
 */
#include "krellix/TurnResolver.h"

#include "krellix/GameWorld.h"
#include "krellix/ProgramCall.h"
#include "krellix/ProgramWorkReport.h"
#include "krellix/Script.h"
#include "krellix/ScriptRobotController.h"
#include "krellix/TeamBatchProgram.h"

#include <exception>
#include <map>
#include <stdexcept>
#include <string>

namespace krellix {

TurnResolver::TurnResolver(GameWorld* world) : world(world) {}

TurnResolver::~TurnResolver() = default;

void TurnResolver::playTurn()
{
    // Set only once every phase has run, so it stays false when there is no map or a phase other
    // than the program run throws.
    settled = false;
    if (!world->getMap())
        return;
    constructRobots();
    // && skips filling when preparing fails; either failure sends perception, delivery and move
    // resolution down their map-walking paths for the whole turn.
    gridUsable = grid.prepare(world->getMap()) && grid.fill(world->getRobots(), world->getBases());
    perceive();
    // A program's error ends the game, but the turn is settled on what the
    // programs before it decided, so that the game stands on a whole turn.
    std::exception_ptr programError;
    try {
        runPrograms();
    } catch (...) {
        programError = std::current_exception();
    }
    resolveShots();
    deliverMessages();
    resolveMoves();
    settled = true;
    // Rethrown only after settled is set, so the caller sees a whole turn even when a program
    // failed.
    if (programError)
        std::rethrow_exception(programError);
}

void TurnResolver::constructRobots()
{
    // Runs before the grid is filled, so whatever construction adds to the world's robots is
    // placed in the grid and perceives this turn.
    for (GameBase* base : world->getBases())
        if (base->canConstruct())
            world->constructRobot(base);
}

void TurnResolver::perceive()
{
    if (!gridUsable) {
        perceiveThroughMap();
        return;
    }
    const std::vector<GameRobot*>& robots = world->getRobots();
    // seenRobots is one flat list for all robots; seenStarts[order] marks where a robot's slice
    // begins, and that offset is what its controller receives.
    seenRobots.clear();
    seenStarts.resize(robots.size());
    for (std::size_t order = 0; order < robots.size(); ++order)
        perceive(order);
}

void TurnResolver::perceive(std::size_t order)
{
    GameRobot* robot = world->getRobots()[order];
    robot->clearView();
    // If robot 0 sees two robots, robot 1's slice starts at index 2.
    seenStarts[order] = seenRobots.size();
    grid.forEachOccupiedWithin(robot->getCoord(), robot->getViewDistance(),
                               [this, robot](const OccupancyGrid::Slot& slot, const Coord& coord) {
                                   // A zero team code marks a base slot; only robots go into
                                   // seenRobots, with their cell and team code.
                                   if (slot.teamCode != 0) {
                                       robot->addRobotInView(static_cast<GameRobot*>(slot.object));
                                       seenRobots.push_back({coord, slot.teamCode});
                                   } else {
                                       robot->addBaseInView(static_cast<GameBase*>(slot.object));
                                   }
                               });
}

void TurnResolver::perceiveThroughMap()
{
    const GameMap& map = *world->getMap();
    for (GameRobot* robot : world->getRobots()) {
        robot->clearView();
        cellsInRange.clear();
        map.getCellsWithin(robot->getCoord(), robot->getViewDistance(), cellsInRange);
        for (const GameCell* cell : cellsInRange) {
            // The robot's own cell is skipped so it never sees itself; a cell holding a robot
            // reports only the robot, not a base there.
            if (cell->getCoord() == robot->getCoord())
                continue;
            if (GameRobot* seen = cell->getRobot())
                robot->addRobotInView(seen);
            else if (GameBase* base = cell->getBase())
                robot->addBaseInView(base);
        }
    }
}

// Every program decides on the board as perception left it and changes only
// its own robot, so the order in which the calls complete does not matter:
// the calls of batch programs leave first, the programs of the engine run
// meanwhile in robot order (they alone draw from the thread's generator), and
// the batches' outcome is applied after. Robots of a team that forfeited stand idle.
void TurnResolver::runPrograms()
{
    const std::vector<Team*>& teams = world->getTeams();
    // teamSlots only grows and is indexed by a team's position in the team list.
    if (teamSlots.size() < teams.size())
        teamSlots.resize(teams.size());
    for (std::size_t index = 0; index < teams.size(); ++index) {
        TeamSlot& slot = teamSlots[index];
        const Team* team = teams[index];
        // A slot that held another team is reset, which ends any batch started for that team.
        if (slot.team != team) {
            slot = TeamSlot();
            slot.team = team;
        }
        // A forfeited team, or a script that is no TeamBatchProgram, leaves the slot without a
        // program, so none of its robots are batched.
        slot.program = team->hasForfeited() ? nullptr : dynamic_cast<TeamBatchProgram*>(team->getScript());
        slot.robots.clear();
        slot.sent = false;
    }

    const std::vector<GameRobot*>& robots = world->getRobots();
    runsInEngine.assign(robots.size(), 0);
    for (std::size_t order = 0; order < robots.size(); ++order) {
        GameRobot* robot = robots[order];
        if (robot->isDead())
            continue;
        // Every living robot starts the decision clean, including robots that stay idle below.
        robot->clearIntents();
        robot->clearProgramReport();
        const Team* team = robot->getTeam();
        if (!team || team->hasForfeited() || !team->getScript())
            continue;
        const auto id = static_cast<std::size_t>(team->getId());
        // A robot joins its team's batch only when the team's id equals its index in the team list
        // and that slot holds a batch program; otherwise its script runs in the engine.
        if (id < teams.size() && teamSlots[id].team == team && teamSlots[id].program)
            teamSlots[id].robots.push_back(robot);
        else
            runsInEngine[order] = 1;
    }

    // Sent before the engine loop so the batched programs compute while the engine's programs run.
    sendBatches();
    // An error of a program in the engine ends the programs in the engine;
    // the batches already sent still answer, so that the turn is settled
    // whole on everything that was decided.
    std::exception_ptr programError;
    try {
        GameMap* map = world->getMap().get();
        for (std::size_t order = 0; order < robots.size(); ++order) {
            if (!runsInEngine[order])
                continue;
            GameRobot* robot = robots[order];
            const Team* team = robot->getTeam();
            Script* script = team->getScript();
            ScriptRobotController controller(robot, map, &viewArena, gridUsable ? &grid : nullptr,
                                             gridUsable ? seenRobots.data() + seenStarts[order] : nullptr);
            // The call scope lasts for this one call, carrying its team, robot, turn and placement
            // seed.
            const ProgramCallScope call({team, robot->getId(), turn, world->getPlacementSeed()});
            // Resetting before and taking after gives each robot only its own call's report; a
            // call that throws leaves its robot's report unset.
            resetProgramWorkReport();
            try {
                script->execute(&controller);
            } catch (const std::exception& error) {
                // Both kinds of failure become one runtime_error naming the team and turn, such as
                // "Team Red stopped the game in turn 7: unknown error".
                throw programFailure(*team, error.what());
            } catch (...) {
                throw programFailure(*team, "unknown error");
            }
            robot->setWorkReport(takeProgramWorkReport());
        }
    } catch (...) {
        programError = std::current_exception();
    }
    // Runs even after an engine error, so every batch sent this turn is collected before the error
    // is rethrown.
    receiveBatches();
    if (programError)
        std::rethrow_exception(programError);
}

void TurnResolver::sendBatches()
{
    for (TeamSlot& slot : teamSlots) {
        if (!slot.program || slot.robots.empty())
            continue;
        // A batch starts on the first turn its team has living robots to send and is kept for
        // later turns.
        if (!slot.batch)
            slot.batch = slot.program->startTeam(*slot.team, *world->getMap());
        slot.batch->send(slot.robots, turn);
        slot.sent = true;
    }
}

void TurnResolver::receiveBatches()
{
    const std::vector<Team*>& teams = world->getTeams();
    for (std::size_t index = 0; index < teams.size() && index < teamSlots.size(); ++index) {
        TeamSlot& slot = teamSlots[index];
        if (!slot.sent)
            continue;
        // Cleared before receiving so the slot is not collected twice.
        slot.sent = false;
        const std::optional<std::string> failure = slot.batch->receive();
        if (!failure)
            continue;
        // The failed batch is ended and the slot loses its program; the team's robots have their
        // intents and reports cleared, so they stand idle this turn.
        slot.batch.reset();
        slot.program = nullptr;
        for (GameRobot* robot : slot.robots) {
            robot->clearIntents();
            robot->clearProgramReport();
        }
        world->recordForfeit(teams[index], turn, *failure);
    }
}

std::runtime_error TurnResolver::programFailure(const Team& team, const std::string& what) const
{
    return std::runtime_error(team.describe() + " stopped the game in turn " + std::to_string(turn) + ": " + what);
}

void TurnResolver::resolveShots()
{
    // Damage and base attackers start afresh each turn before shots are counted.
    for (GameRobot* robot : world->getRobots())
        robot->clearDamage();
    for (GameBase* base : world->getBases()) {
        base->clearDamage();
        base->setAttackTeam(nullptr);
    }

    const GameMap& map = *world->getMap();
    contestedBases.clear();
    for (GameRobot* shooter : world->getRobots()) {
        if (!shooter->isShooting())
            continue;
        // A shot at a coordinate with no cell hits nothing.
        const GameCell* cell = map.getCell(shooter->getShootCoord());
        if (!cell)
            continue;
        // A robot on the target cell takes the hit before any base there.
        if (GameRobot* target = cell->getRobot()) {
            target->addDamage(1);
        } else if (GameBase* base = cell->getBase()) {
            base->addDamage(1);
            // The first team to hit a base becomes its attacker; a hit from another team marks it
            // contested, and every contested base ends the turn with no attacker.
            if (!base->getAttackTeam())
                base->setAttackTeam(shooter->getTeam());
            else if (base->getAttackTeam() != shooter->getTeam())
                contestedBases.push_back(base);
        }
    }
    for (GameBase* base : contestedBases)
        base->setAttackTeam(nullptr);
}

void TurnResolver::deliverMessages()
{
    for (GameRobot* robot : world->getRobots())
        robot->clearMessages();
    if (!gridUsable) {
        deliverMessagesThroughMap();
        return;
    }

    // Every message is taken down before any is delivered: receivers point into the store.
    if (!messageStore || messageStore.use_count() > 1)
        messageStore = std::make_shared<std::vector<std::int32_t>>();
    // The previous store is reused only when this resolver holds its last reference; if a robot
    // still shares last turn's store, a new vector is made so those values stay intact.
    messageStore->clear();
    transmissions.clear();
    for (GameRobot* sender : world->getRobots()) {
        if (!sender->isTransmitting())
            continue;
        // Each transmission records where its sender's message starts in the store; its receivers
        // are found afterwards.
        transmissions.push_back({sender, messageStore->size(), 0, 0});
        sender->appendOwnMessageTo(*messageStore);
    }

    // First find every sender's receivers and count each receiver's
    // messages, then lay the inboxes out one after another and fill them in
    // sender order, so that every inbox is handed over in one piece.
    const std::vector<GameRobot*>& robots = world->getRobots();
    messageCounts.assign(robots.size(), 0);
    std::size_t receiverCount = 0;
    for (Transmission& transmission : transmissions)
        findReceivers(transmission, receiverCount);
    // Counts become start offsets: counts 2, 0, 3 give starts 0, 2, 2 and a total of 5.
    inboxEnds.resize(robots.size());
    std::uint32_t end = 0;
    for (std::size_t order = 0; order < robots.size(); ++order) {
        inboxEnds[order] = end;
        end += messageCounts[order];
    }
    inboxRecords.resize(end);
    const std::int32_t* values = messageStore->data();
    for (const Transmission& transmission : transmissions) {
        const std::int32_t* record = values + transmission.offset;
        const std::size_t last = transmission.firstReceiver + transmission.receiverCount;
        // Filling advances each inboxEnds entry past its records, so afterwards it holds the
        // inbox's end and the start is end minus count.
        for (std::size_t r = transmission.firstReceiver; r < last; ++r)
            inboxRecords[inboxEnds[receivers[r]]++] = record;
    }
    // Every receiver shares this store, keeping alive the values its records point at.
    const std::shared_ptr<const std::vector<std::int32_t>> store = messageStore;
    for (std::size_t order = 0; order < robots.size(); ++order) {
        const std::uint32_t count = messageCounts[order];
        if (count > 0)
            robots[order]->receiveMessages(store, inboxRecords.data() + (inboxEnds[order] - count), count);
    }
}

void TurnResolver::findReceivers(Transmission& transmission, std::size_t& receiverCount)
{
    const GameRobot* sender = transmission.sender;
    // Room for the most cells the distance can cover is made before collectFriendsWithin writes
    // through a raw pointer; growth at least doubles the vector.
    const std::size_t room = grid.maxCellsWithin(sender->getTransmitDistance());
    if (receivers.size() < receiverCount + room)
        receivers.resize(std::max(receiverCount + room, 2 * receivers.size()));
    const std::size_t found =
        grid.collectFriendsWithin(sender->getCoord(), sender->getTransmitDistance(), OccupancyGrid::teamCode(*sender),
                                  receivers.data() + receiverCount);
    // receivers holds robot orders, which index messageCounts.
    for (std::size_t r = receiverCount; r < receiverCount + found; ++r)
        ++messageCounts[receivers[r]];
    transmission.firstReceiver = receiverCount;
    transmission.receiverCount = found;
    receiverCount += found;
}

void TurnResolver::deliverMessagesThroughMap()
{
    const GameMap& map = *world->getMap();
    for (GameRobot* sender : world->getRobots()) {
        if (!sender->isTransmitting())
            continue;
        cellsInRange.clear();
        map.getCellsWithin(sender->getCoord(), sender->getTransmitDistance(), cellsInRange);
        for (const GameCell* cell : cellsInRange) {
            GameRobot* receiver = cell->getRobot();
            // Without the grid each receiver gets the message at once, in sender order, skipping
            // the sender itself and enemies.
            if (receiver && receiver != sender && !sender->isEnemy(*receiver))
                receiver->receiveMessage(*sender->getOwnMessage());
        }
    }
}

void TurnResolver::resolveMoves()
{
    // Counting claims per grid cell needs every robot in the grid; otherwise claims are settled
    // per coordinate by the map walk.
    if (!gridUsable || !grid.holdsEveryRobot()) {
        resolveMovesThroughMap();
        return;
    }
    // Cancelling moves can only add claims (a cancelled robot claims its own
    // cell), so the robots cancelled by the rule's passes are exactly those
    // that claim a cell which ever has two claims; which cell is settled
    // first does not matter.
    if (claims.size() != grid.size()) {
        // When the grid size is unchanged, only the cells claimed last time are zeroed instead of
        // the whole array.
        claims.assign(grid.size(), 0);
    } else {
        for (std::size_t index : claimedCells)
            claims[index] = 0;
    }
    claimedCells.clear();
    contestedCells.clear();
    auto claim = [this](std::size_t index) {
        if (claims[index] == 0)
            claimedCells.push_back(index);
        // A cell joins contestedCells once, when its second claim arrives.
        if (++claims[index] == 2)
            contestedCells.push_back(index);
    };
    for (GameRobot* robot : world->getRobots()) {
        if (robot->isDead())
            continue;
        const long long index = grid.indexOf(robot->getDestination());
        if (index < 0) {
            // Only a move set past the controller can leave the map.
            resolveMovesThroughMap();
            // Claims made so far stay listed in claimedCells and are zeroed at the next call.
            return;
        }
        claim(static_cast<std::size_t>(index));
    }
    long long neighbours[6];
    // Indexed rather than ranged because claim can append to contestedCells during the walk; cells
    // newly contested by cancelled robots are processed in turn.
    for (std::size_t next = 0; next < contestedCells.size(); ++next) {
        const std::size_t contested = contestedCells[next];
        grid.neighbours(contested, neighbours);
        // Only the six neighbours are checked, for living robots whose move targets the contested
        // cell.
        for (long long neighbour : neighbours) {
            if (neighbour < 0 || !grid.isRobotAt(static_cast<std::size_t>(neighbour)))
                continue;
            auto* robot = static_cast<GameRobot*>(grid.objectAt(static_cast<std::size_t>(neighbour)));
            if (robot->isDead() || !robot->isMoving() ||
                grid.indexOf(robot->getMoveCoord()) != static_cast<long long>(contested))
                continue;
            // The cancelled robot now claims its own cell, which may make that cell contested too.
            robot->cancelMove();
            claim(static_cast<std::size_t>(neighbour));
        }
    }
}

void TurnResolver::resolveMovesThroughMap()
{
    // Cancels every claimant of each cell with two or more claims and refiles it under its new
    // destination, repeating until no cell has two.
    std::map<Coord, std::vector<GameRobot*>> claimsByCoord;
    for (GameRobot* robot : world->getRobots())
        if (!robot->isDead())
            claimsByCoord[robot->getDestination()].push_back(robot);

    for (;;) {
        std::vector<Coord> contested;
        for (const auto& claim : claimsByCoord)
            if (claim.second.size() >= 2)
                contested.push_back(claim.first);
        if (contested.empty())
            return;
        for (const Coord& coord : contested) {
            auto found = claimsByCoord.find(coord);
            // Taken out and erased before refiling, since the claimants' new destinations may
            // bring new contested cells for the next pass.
            std::vector<GameRobot*> claimants = std::move(found->second);
            claimsByCoord.erase(found);
            for (GameRobot* robot : claimants) {
                robot->cancelMove();
                claimsByCoord[robot->getDestination()].push_back(robot);
            }
        }
    }
}

void TurnResolver::endTurn()
{
    if (!world->getMap())
        return;
    // Dead robots leave the world before any move is carried out.
    doomedRobots.clear();
    for (GameRobot* robot : world->getRobots())
        if (robot->isDead())
            doomedRobots.push_back(robot);
    world->removeRobots(doomedRobots);

    GameMap* map = world->getMap().get();
    for (GameRobot* robot : world->getRobots()) {
        // Moves are carried out in robot order, each robot finishing its turn whether it moved or
        // not.
        if (robot->isMoving())
            map->moveObject(robot, robot->getMoveCoord());
        robot->finishTurn();
    }
    for (GameBase* base : world->getBases())
        base->finishTurn();
    // The counter feeds the next turn's program calls, batch sends and forfeit messages.
    ++turn;
}

} // namespace krellix
