/*
 * Runs one team's robots in a robot host process, turn by turn, through TeamBatch's send and
 * receive. The constructor starts the host and sends the map's cells as runs along rows. send
 * encodes the robots the engine passes, with everything they see, into one Turn frame. receive
 * first waits for the load answer, then reads TurnDone, checks every robot's result and only then
 * writes moves, shots, transmissions, buffers and debug text back to the robots. Any error of the
 * host, the channel or the answer is stored in failure; after that send does nothing and receive
 * returns that text.
 */
#include "robothost/SandboxedTeam.h"

#include "robothost/FailureCause.h"
#include "robothost/SandboxedLibrary.h"

#include "krellix/GameBase.h"
#include "krellix/GameMap.h"
#include "krellix/GameRobot.h"
#include "krellix/Team.h"

#include <algorithm>
#include <iterator>

namespace robothost {

using krellix::Coord;
using krellix::GameBase;
using krellix::GameRobot;

namespace {

// Per call in TurnDone: flags, two targets, the text's length, at most so many bytes of text.
constexpr std::uint32_t RESULT_FIXED_BYTES = 4 + 16 + 4 + krellix::GameRobot::MAX_DEBUG_TEXT_BYTES;
// The reply limit never goes below this many bytes, so a Failed report with up to MAX_REPORT_TEXT
// bytes of text fits even in a turn with no robots.
constexpr std::uint32_t FAILED_LIMIT = 12 + MAX_REPORT_TEXT;

// Robots or bases without a team are sent with team id -1.
std::int32_t teamIdOf(const krellix::GameObject& object)
{
    return object.getTeam() ? object.getTeam()->getId() : -1;
}

// Grows to at least double the size, so growing one id at a time costs amortised constant time: a
// table of 4 asked for 5 becomes 8, asked for 20 becomes 20. It never shrinks.
template <typename T> void growTo(std::vector<T>& table, std::size_t size)
{
    if (table.size() < size)
        table.resize(std::max(size, 2 * table.size()));
}

} // namespace

SandboxedTeam::SandboxedTeam(const SandboxedLibrary& library, const krellix::Team& playing,
                             const krellix::GameMap& board)
    : settings(library.getSettings()), team(playing), map(board)
{
    // The load deadline is fixed when the team is created; it bounds sending the map and the load
    // answer, and the first Turn's time counts from it at the earliest.
    loadDeadline = Clock::now() + std::chrono::milliseconds(settings.loadDeadlineMs);
    // A library that already failed in its trial load forfeits every team with the same text and
    // starts no host, so host stays null; send and receive return before they use it.
    if (!library.getLoadFailure().empty()) {
        failure = library.getLoadFailure();
        return;
    }
    try {
        host = startHost(library, team.describe());
    } catch (const std::exception& error) {
        failure = std::string("its robot host could not be started: ") + error.what();
        return;
    }
    sendMap();
}

SandboxedTeam::~SandboxedTeam() = default;

void SandboxedTeam::fail(HostProcess::Status status, const std::string& problem)
{
    // Before the load answer has arrived, any end counts as a failure while loading.
    failure = causeOfEnd(*host, status, problem, ready ? Phase::Playing : Phase::Loading, settings);
}

void SandboxedTeam::sendMap()
{
    std::vector<Coord> cells = map.getAllCoords();
    writer.begin(Message::Map);
    writer.u32(0);
    // Cells go out as runs along a row: row and column of the first cell, then the length. A cell
    // joins the run only when it directly follows the previous one in the list, in the same row
    // and at the next column. For (0,0),(0,1),(0,2),(1,5) this gives (0,0,3) and (1,5,1), and 2 is
    // patched into the count written first.
    std::uint32_t runs = 0;
    for (std::size_t first = 0; first < cells.size();) {
        std::size_t end = first + 1;
        while (end < cells.size() && cells[end].getRow() == cells[first].getRow() &&
               cells[end].getCol() == cells[end - 1].getCol() + 1)
            ++end;
        writer.i32(cells[first].getRow());
        writer.i32(cells[first].getCol());
        writer.u32(static_cast<std::uint32_t>(end - first));
        ++runs;
        first = end;
    }
    writer.patchU32(0, runs);
    writer.finish();
    // Sent by the load deadline; a failure recorded here makes send and receive return early.
    const HostProcess::Status status = host->send(writer, loadDeadline);
    if (status != HostProcess::Status::Done)
        fail(status, "");
}

// Robots with the same config object and the same buffer sizes share one entry. lastConfig catches
// consecutive robots that match; anything else is a linear search of this turn's table.
std::uint32_t SandboxedTeam::configSlot(const GameRobot* robot, bool ownTeam)
{
    // Only the team's own robots show their buffers to the program.
    const std::int32_t memorySize = ownTeam ? robot->getMemory()->getSize() : 0;
    const std::int32_t messageSize = ownTeam ? robot->getOwnMessage()->getSize() : 0;
    const krellix::RobotConfig* config = &robot->getConfig();
    if (config == lastConfig.config && memorySize == lastConfig.memorySize && messageSize == lastConfig.messageSize)
        return lastConfigSlot;
    lastConfig = {config, memorySize, messageSize};
    for (std::size_t i = 0; i < configTable.size(); ++i)
        if (configTable[i].config == config && configTable[i].memorySize == memorySize &&
            configTable[i].messageSize == messageSize)
            return lastConfigSlot = static_cast<std::uint32_t>(i);
    configTable.push_back({config, memorySize, messageSize});
    return lastConfigSlot = static_cast<std::uint32_t>(configTable.size() - 1);
}

// Gives each robot one place in this turn's robot table, however many robots see it. A slot
// stamped with an older turn counts as empty, so the per-id tables need no clearing. A robot's
// config entry is chosen when it first enters the table, with buffer sizes only if it is on this
// team.
std::uint32_t SandboxedTeam::robotSlot(const GameRobot* robot)
{
    const auto id = static_cast<std::size_t>(robot->getId());
    if (id >= robotSlots.size())
        growTo(robotSlots, id + 1);
    Slot& slot = robotSlots[id];
    if (slot.stamp != stamp) {
        slot.stamp = stamp;
        slot.index = static_cast<std::uint32_t>(robotTable.size());
        robotTable.push_back(robot);
        robotConfigs.push_back(configSlot(robot, robot->getTeam() == &team));
    }
    return slot.index;
}

// The same scheme for bases. A base enters as visible, and encodeTurn marks it hidden only when it
// first came in as a blind robot's neighbour.
std::uint32_t SandboxedTeam::baseSlot(const GameBase* base)
{
    const auto id = static_cast<std::size_t>(base->getId());
    if (id >= baseSlots.size())
        growTo(baseSlots, id + 1);
    Slot& slot = baseSlots[id];
    if (slot.stamp != stamp) {
        slot.stamp = stamp;
        slot.index = static_cast<std::uint32_t>(baseTable.size());
        baseTable.push_back(base);
        baseHidden.push_back(false);
    }
    return slot.index;
}

// The layout is described in Wire.h; the host's BoardCopy reads it.
const WireWriter& SandboxedTeam::encodeTurn(const std::vector<GameRobot*>& robots, std::int32_t turn)
{
    // Stamp 0 is what a fresh Slot holds, so when the counter wraps every slot is reset and
    // counting restarts at 1; otherwise slots from an earlier cycle could look current.
    ++stamp;
    if (stamp == 0) {
        std::fill(robotSlots.begin(), robotSlots.end(), Slot());
        std::fill(baseSlots.begin(), baseSlots.end(), Slot());
        stamp = 1;
    }
    robotTable.clear();
    robotConfigs.clear();
    baseTable.clear();
    baseHidden.clear();
    configTable.clear();
    lastConfig = {nullptr, 0, 0};
    messageSlots.clear();
    messageTable.clear();
    viewIndexes.clear();

    // replyLimit sums, per robot, the fixed part of its result and 4 bytes for each value of its
    // memory and own message: a robot with 8 memory and 4 message values adds RESULT_FIXED_BYTES +
    // 48.
    replyLimit = 0;
    for (const GameRobot* robot : robots) {
        // viewIndexes holds, for each robot in order, its own robot slot and then three counted
        // lists: robots seen, bases seen and inbox messages. The writing below walks it in the
        // same order.
        viewIndexes.push_back(robotSlot(robot));
        viewIndexes.push_back(static_cast<std::uint32_t>(robot->getRobotsInView().size()));
        for (const GameRobot* seen : robot->getRobotsInView())
            viewIndexes.push_back(robotSlot(seen));
        viewIndexes.push_back(static_cast<std::uint32_t>(robot->getBasesInView().size()));
        for (const GameBase* seen : robot->getBasesInView())
            viewIndexes.push_back(baseSlot(seen));
        const auto& inbox = robot->getInboxRecords();
        viewIndexes.push_back(static_cast<std::uint32_t>(inbox.size()));
        for (const std::int32_t* record : inbox) {
            // Inbox records are deduplicated by address, so a message in several inboxes is sent
            // once; emplace returns the existing index for a record already seen.
            const auto found = messageSlots.emplace(record, static_cast<std::uint32_t>(messageTable.size()));
            if (found.second)
                messageTable.push_back(record);
            viewIndexes.push_back(found.first->second);
        }
        const auto buffers =
            static_cast<std::uint32_t>(robot->getMemory()->getSize() + robot->getOwnMessage()->getSize());
        replyLimit += RESULT_FIXED_BYTES + 4 * buffers;
    }
    // A robot that sees nothing still cannot step onto a base: the bases next
    // to it go along, with nothing of them but where they stand.
    for (const GameRobot* robot : robots) {
        if (robot->getViewDistance() >= 1)
            continue;
        for (int direction : krellix::NEIGHBOUR_ORDER) {
            const krellix::GameCell* cell = map.getCell(robot->getCoord().atDirection(direction));
            const GameBase* base = cell ? cell->getBase() : nullptr;
            if (!base)
                continue;
            // Only a base that no robot sees is hidden: if it is already in the table, baseSlot
            // adds nothing and the base keeps its full state.
            const std::size_t before = baseTable.size();
            baseSlot(base);
            if (baseTable.size() > before)
                baseHidden.back() = true;
        }
    }

    writer.begin(Message::Turn);
    writer.i32(turn);
    // Each config goes out as seven ints, the buffer sizes last.
    writer.u32(static_cast<std::uint32_t>(configTable.size()));
    for (const ConfigEntry& entry : configTable) {
        const krellix::RobotConfig& config = *entry.config;
        const std::int32_t values[] = {
            config.getHitpoints(),     config.getWeaponCooldown(),   config.getViewDistance(),
            config.getShootDistance(), config.getTransmitDistance(), entry.memorySize,
            entry.messageSize};
        writer.ints(values, std::size(values));
    }
    // Column comes before row here, unlike in the map runs.
    writer.u32(static_cast<std::uint32_t>(robotTable.size()));
    for (std::size_t i = 0; i < robotTable.size(); ++i) {
        const GameRobot& robot = *robotTable[i];
        const std::int32_t values[] = {robot.getId(),
                                       teamIdOf(robot),
                                       robot.getCoord().getCol(),
                                       robot.getCoord().getRow(),
                                       robot.getHitpoints(),
                                       robot.getCooldown(),
                                       static_cast<std::int32_t>(robotConfigs[i])};
        writer.ints(values, std::size(values));
    }
    writer.u32(static_cast<std::uint32_t>(baseTable.size()));
    for (std::size_t i = 0; i < baseTable.size(); ++i) {
        const GameBase& base = *baseTable[i];
        // A hidden base shows only its id and position: team -1 and zeros for its state.
        if (baseHidden[i]) {
            const std::int32_t values[] = {
                base.getId(), -1, base.getCoord().getCol(), base.getCoord().getRow(), 0, 0, 0, 0};
            writer.ints(values, std::size(values));
            continue;
        }
        const std::int32_t values[] = {
            base.getId(),        teamIdOf(base),     base.getCoord().getCol(), base.getCoord().getRow(),
            base.getHitpoints(), base.getCooldown(), base.getMaxHitpoints(),   base.getMaxCooldown()};
        writer.ints(values, std::size(values));
    }
    writer.u32(static_cast<std::uint32_t>(messageTable.size()));
    // record[0] is the record's count of ints, which follow it; both the count and the values go
    // out.
    for (const std::int32_t* record : messageTable) {
        writer.u32(static_cast<std::uint32_t>(record[0]));
        writer.ints(record + 1, static_cast<std::size_t>(record[0]));
    }
    writer.u32(static_cast<std::uint32_t>(robots.size()));
    std::size_t at = 0;
    for (const GameRobot* robot : robots) {
        // The robot's own slot, then its orders as they stand before the program runs.
        writer.u32(viewIndexes[at++]);
        writer.i32(robot->getMoveCoord().getCol());
        writer.i32(robot->getMoveCoord().getRow());
        writer.i32(robot->getShootCoord().getCol());
        writer.i32(robot->getShootCoord().getRow());
        // The host keeps a robot's buffers from turn to turn: only the
        // program changes them, and it tells when it does.
        const auto id = static_cast<std::size_t>(robot->getId());
        const bool known = id < robotsKnownToHost.size() && robotsKnownToHost[id];
        writer.u32(known ? 0 : REQUEST_BUFFERS);
        if (!known) {
            const krellix::ScriptMessage& memory = robot->getMemoryBuffer();
            const krellix::ScriptMessage& message = robot->getOwnMessageBuffer();
            writer.ints(memory.data(), static_cast<std::size_t>(memory.getSize()));
            writer.ints(message.data(), static_cast<std::size_t>(message.getSize()));
        }
        // The three lists built above, each copied count first: robots seen, bases seen, messages.
        for (int list = 0; list < 3; ++list) {
            const std::uint32_t count = viewIndexes[at++];
            writer.u32(count);
            for (std::uint32_t k = 0; k < count; ++k)
                writer.u32(viewIndexes[at++]);
        }
    }
    writer.finish();
    // Kept so that applyTurnDone matches each answer to these robots, in this order.
    sentRobots = robots;
    return writer;
}

void SandboxedTeam::send(const std::vector<GameRobot*>& robots, std::int32_t turn)
{
    // Cleared first, so that after a failure no earlier request's robots can be matched with an
    // answer.
    sentRobots.clear();
    if (failure)
        return;
    const WireWriter& frame = encodeTurn(robots, turn);
    sentAt = Clock::now();
    // Until the host has answered the load, the turn's time starts no earlier than loadDeadline:
    // with a load deadline 2000 ms away and a turn deadline of 100 ms, the send may take up to
    // 2100 ms.
    const Clock::time_point start = ready ? sentAt : std::max(sentAt, loadDeadline);
    const HostProcess::Status status = host->send(frame, start + std::chrono::milliseconds(settings.turnDeadlineMs));
    if (status != HostProcess::Status::Done) {
        fail(status, "");
        return;
    }
    // Marked only after a send has completed, so buffers go along again until one does.
    for (const GameRobot* robot : robots) {
        const auto id = static_cast<std::size_t>(robot->getId());
        growTo(robotsKnownToHost, id + 1);
        robotsKnownToHost[id] = 1;
    }
}

std::optional<std::string> SandboxedTeam::receive()
{
    if (failure)
        return failure;
    // The load answer is read on the first receive, after the first Turn has already been sent.
    if (!ready) {
        const LoadOutcome outcome = awaitLoad(*host, loadDeadline, settings);
        if (outcome.result == LoadOutcome::Result::Refused)
            failure = "its library could not be loaded: " + outcome.text;
        else if (outcome.result == LoadOutcome::Result::Failed)
            failure = outcome.text;
        if (failure)
            return failure;
        ready = true;
        readyAt = Clock::now();
    }
    // The turn's time counts from the later of sending and readiness, so a host that finished
    // loading late still gets the full turn deadline.
    const Clock::time_point deadline = std::max(sentAt, readyAt) + std::chrono::milliseconds(settings.turnDeadlineMs);
    Message type{};
    std::string problem;
    const HostProcess::Status status =
        host->receive(type, payload, std::max(replyLimit, FAILED_LIMIT), deadline, problem);
    if (status != HostProcess::Status::Done) {
        fail(status, problem);
        return failure;
    }
    try {
        switch (type) {
        case Message::TurnDone:
            if (const std::optional<std::string> wrong = applyTurnDone(payload))
                fail(HostProcess::Status::Invalid, *wrong);
            break;
        case Message::Failed:
            failure = causeOfFailure(payload, settings);
            host->end();
            break;
        case Message::Breach:
            failure = causeOfBreach(payload);
            host->end();
            break;
        default:
            fail(HostProcess::Status::Invalid, "unexpected message during a turn");
            break;
        }
    } catch (const WireError& error) {
        fail(HostProcess::Status::Invalid, error.what());
    }
    // Empty when the turn went well; otherwise the same text is returned on every later call.
    return failure;
}

bool SandboxedTeam::isMoveTarget(const GameRobot& robot, const Coord& target) const
{
    // The cell first: coordinates off the map could overflow the distance.
    const krellix::GameCell* cell = map.getCell(target);
    return cell && !cell->isBaseHere() && robot.getCoord().distanceTo(target) == 1;
}

bool SandboxedTeam::isShootTarget(const GameRobot& robot, const Coord& target) const
{
    // A shot needs a cell of the map, a cooled-down weapon and a target within shooting distance,
    // all read from the robot's state before this turn.
    return map.getCell(target) && robot.getCooldown() == 0 &&
           robot.getCoord().distanceTo(target) <= robot.getShootDistance();
}

std::optional<std::string> SandboxedTeam::applyTurnDone(const std::vector<std::uint8_t>& bytes)
{
    // Everything is decoded and checked first and applied only once the whole payload has passed,
    // so a bad answer for the last robot leaves every robot untouched.
    results.resize(sentRobots.size());
    resultValues.clear();
    try {
        WireReader in(bytes.data(), bytes.size());
        for (std::size_t i = 0; i < sentRobots.size(); ++i) {
            const GameRobot& robot = *sentRobots[i];
            Result& result = results[i];
            result.flags = in.u32();
            if (result.flags & ~RESULT_FLAGS)
                return "unknown flags for robot " + std::to_string(robot.getId());
            const std::int32_t moveColumn = in.i32();
            const std::int32_t moveRow = in.i32();
            const std::int32_t shootColumn = in.i32();
            const std::int32_t shootRow = in.i32();
            result.move = Coord(moveColumn, moveRow);
            result.shoot = Coord(shootColumn, shootRow);
            // Buffer values of all robots share resultValues; results keep offsets rather than
            // pointers because each resize may move the data.
            result.memory = resultValues.size();
            if (result.flags & RESULT_MEMORY) {
                // The count comes from the robot's own buffer, not from the payload.
                resultValues.resize(resultValues.size() + static_cast<std::size_t>(robot.getMemory()->getSize()));
                in.ints(resultValues.data() + result.memory, static_cast<std::size_t>(robot.getMemory()->getSize()));
            }
            result.message = resultValues.size();
            if (result.flags & RESULT_MESSAGE) {
                const auto size = static_cast<std::size_t>(robot.getOwnMessage()->getSize());
                resultValues.resize(resultValues.size() + size);
                in.ints(resultValues.data() + result.message, size);
            }
            result.debugText = in.text(static_cast<std::uint32_t>(GameRobot::MAX_DEBUG_TEXT_BYTES));

            // What the controller would have refused cannot have happened.
            const std::string which = " of robot " + std::to_string(robot.getId());
            // A target is checked when its flag is set or its coordinate changed; an unchanged
            // coordinate without its flag is only stored back and the order cancelled.
            if ((result.flags & RESULT_MOVING || result.move != robot.getMoveCoord()) &&
                !isMoveTarget(robot, result.move))
                return "a move the robot cannot make" + which;
            if ((result.flags & RESULT_SHOOTING || result.shoot != robot.getShootCoord()) &&
                !isShootTarget(robot, result.shoot))
                return "a shot the robot cannot fire" + which;
        }
        // Bytes left over after the last robot make the whole answer wrong.
        in.expectEnd();
    } catch (const WireError& error) {
        return error.what();
    }

    for (std::size_t i = 0; i < sentRobots.size(); ++i) {
        GameRobot& robot = *sentRobots[i];
        const Result& result = results[i];
        robot.setMoveCoord(result.move);
        if (!(result.flags & RESULT_MOVING))
            robot.cancelMove();
        robot.setShootCoord(result.shoot);
        if (!(result.flags & RESULT_SHOOTING))
            robot.cancelShoot();
        if (result.flags & RESULT_TRANSMITTING)
            robot.transmit();
        // assign reads from the stored offset, where decoding put exactly as many values as the
        // buffer's size.
        if (result.flags & RESULT_MEMORY)
            robot.getMemoryBuffer().assign(resultValues.data() + result.memory);
        if (result.flags & RESULT_MESSAGE)
            robot.getOwnMessageBuffer().assign(resultValues.data() + result.message);
        robot.setDebugText(result.debugText);
    }
    return std::nullopt;
}

} // namespace robothost
