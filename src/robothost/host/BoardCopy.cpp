/*
 * Keeps a host-side replica of one team's view, built with the engine's own game classes. setMap
 * installs the cells. Each playTurn bumps a stamp and reads configs, robots, bases and message
 * records into copy vectors indexed by id. For each call it then rebuilds that robot's view and
 * inbox, runs the library's entry through a ScriptRobotController, and appends the robot's intents
 * and changed buffers to TurnDone. copyOf stamps each copy seen this turn, and sweep resets the
 * copies seen last turn but not this one, so robot memory and message persist only while the
 * engine keeps sending the robot.
 */
#include "robothost/host/BoardCopy.h"

#include "krellix/BaseConfig.h"
#include "krellix/GameBase.h"
#include "krellix/GameCell.h"
#include "krellix/GameRobot.h"
#include "krellix/RobotConfig.h"
#include "krellix/ScriptRobotController.h"
#include "krellix/Team.h"

#include <algorithm>

namespace robothost {

using krellix::Coord;
using krellix::GameBase;
using krellix::GameRobot;

namespace {
// More than any game description may ask for; a request beyond is not the engine's.
constexpr std::uint64_t MAX_CELLS = 16u * 1024u * 1024u;
// Upper bound, in ints, on a robot's memory or message size; each config is checked against it
// before any buffer is sized from it.
constexpr std::int32_t MAX_BUFFER = 16 * 1024 * 1024;
// Config fields in order: hitpoints, weapon cooldown, view, shoot and transmit distances, memory
// size and message size, as robotConfig applies them.
constexpr std::size_t CONFIG_VALUES = 7;
// Ids index the copy and team vectors directly, so this also bounds how far those vectors can be
// resized.
constexpr std::int32_t MAX_ID = 64 * 1024 * 1024;

Coord readCoord(WireReader& in)
{
    const std::int32_t column = in.i32();
    // The column comes first on the wire, then the row.
    const std::int32_t row = in.i32();
    return Coord(column, row);
}
} // namespace

BoardCopy::BoardCopy()
    : map(std::make_unique<krellix::GameMap>()), messageStore(std::make_shared<std::vector<std::int32_t>>())
{
}

BoardCopy::~BoardCopy() = default;

void BoardCopy::setMap(WireReader& in)
{
    auto fresh = std::make_unique<krellix::GameMap>();
    // Each run is three 4-byte values, so 12 bytes per item bounds the count by what remains.
    const std::uint32_t runs = in.count(12);
    std::uint64_t cells = 0;
    for (std::uint32_t run = 0; run < runs; ++run) {
        const std::int32_t row = in.i32();
        const std::int32_t firstColumn = in.i32();
        const std::uint32_t count = in.u32();
        cells += count;
        // The total across all runs is bounded as well, so splitting a map into many runs does not
        // get round the limit. The second test keeps firstColumn + k within int32; for example,
        // firstColumn 2147483600 with count 100 is refused.
        if (cells > MAX_CELLS || static_cast<std::int64_t>(firstColumn) + count > INT32_MAX)
            throw WireError("map too large");
        for (std::uint32_t k = 0; k < count; ++k)
            fresh->addCell(Coord(firstColumn + static_cast<std::int32_t>(k), row));
    }
    // The new map is built and checked in full before any state is touched, so a bad frame leaves
    // the old map and copies in place.
    in.expectEnd();
    // occupiedCells points into the old map's cells, and the copies were placed on that map, so
    // all of them are dropped before it is replaced.
    occupiedCells.clear();
    robots.clear();
    bases.clear();
    robotsPresent.clear();
    basesPresent.clear();
    map = std::move(fresh);
    // Builds the map's index now rather than during the first turn.
    map->getCell(Coord());
}

template <typename Copy>
Copy& BoardCopy::copyOf(std::vector<Copy>& copies, std::vector<std::int32_t>& present, std::int32_t id)
{
    // Negative and oversized ids are refused before they can index or resize the vector.
    if (id < 0 || id >= MAX_ID)
        throw WireError("object id out of range");
    const auto index = static_cast<std::size_t>(id);
    if (index >= copies.size())
        copies.resize(std::max(index + 1, 2 * copies.size()));
    Copy& copy = copies[index];
    // An id met twice in one turn is recorded in present only once, because the second visit finds
    // the stamp already current.
    if (copy.stamp != stamp) {
        copy.stamp = stamp;
        present.push_back(id);
    }
    return copy;
}

// Copies that were in use the turn before and are not now belong to robots
// that are gone or out of sight: they go.
template <typename Copy>
void BoardCopy::sweep(std::vector<Copy>& copies, std::vector<std::int32_t>& present, std::vector<std::int32_t>& before)
{
    // before holds last turn's ids. A copy whose stamp was not renewed this turn is reset to
    // empty, which destroys its robot and its stored buffers.
    for (std::int32_t id : before) {
        Copy& copy = copies[static_cast<std::size_t>(id)];
        if (copy.stamp != stamp)
            copy = Copy();
    }
    // present becomes next turn's before, and the old before's storage is reused as the empty
    // present.
    before.swap(present);
    present.clear();
}

krellix::Team* BoardCopy::teamOf(std::int32_t id)
{
    // A negative id stands for no team.
    if (id < 0)
        return nullptr;
    if (id >= MAX_ID)
        throw WireError("team id out of range");
    if (static_cast<std::size_t>(id) >= teams.size())
        teams.resize(static_cast<std::size_t>(id) + 1);
    std::unique_ptr<krellix::Team>& team = teams[static_cast<std::size_t>(id)];
    if (!team)
        team = std::make_unique<krellix::Team>(id, std::string(), nullptr);
    return team.get();
}

const std::shared_ptr<krellix::RobotConfig>& BoardCopy::robotConfig(const std::array<std::int32_t, 7>& values)
{
    // Configs are shared by value: robots with the same seven values get the same RobotConfig,
    // which is created on first use.
    std::shared_ptr<krellix::RobotConfig>& config = robotConfigs[values];
    if (!config) {
        config = std::make_shared<krellix::RobotConfig>();
        config->setHitpoints(values[0]);
        config->setWeaponCooldown(values[1]);
        config->setViewDistance(values[2]);
        config->setShootDistance(values[3]);
        config->setTransmitDistance(values[4]);
        config->setMemorySize(values[5]);
        config->setMessageSize(values[6]);
    }
    return config;
}

const std::shared_ptr<krellix::BaseConfig>& BoardCopy::baseConfig(std::int32_t hitpoints, std::int32_t cooldown)
{
    std::shared_ptr<krellix::BaseConfig>& config = baseConfigs[{hitpoints, cooldown}];
    if (!config) {
        config = std::make_shared<krellix::BaseConfig>();
        config->setHitpoints(hitpoints);
        config->setConstructionCooldown(cooldown);
    }
    return config;
}

void BoardCopy::place(krellix::GameObject* object, const Coord& coord)
{
    object->setCoord(coord);
    // A coordinate outside the map still sets the object's coordinate, but the object occupies no
    // cell.
    if (krellix::GameCell* cell = map->getCell(coord)) {
        cell->setObject(object);
        // Recorded so that the next turn clears exactly these cells rather than the whole map.
        occupiedCells.push_back(cell);
    }
}

BoardCopy::RobotCopy& BoardCopy::readRobot(WireReader& in, const std::vector<std::array<std::int32_t, 7>>& configs)
{
    const std::int32_t id = in.i32();
    const std::int32_t teamId = in.i32();
    const Coord coord = readCoord(in);
    const std::int32_t hitpoints = in.i32();
    const std::int32_t cooldown = in.i32();
    // The config arrives as an index into this turn's config table and is checked against that
    // table's size.
    const std::array<std::int32_t, 7>& config = configs[in.index(configs.size())];

    RobotCopy& copy = copyOf(robots, robotsPresent, id);
    // A GameRobot is built from a fixed config, so a changed config means constructing a new robot
    // object.
    if (!copy.robot || copy.config != config) {
        auto fresh = std::make_unique<GameRobot>(id, robotConfig(config));
        if (copy.robot) {
            // A robot whose strength changed keeps what it had in mind.
            const auto carry = [](const krellix::ScriptMessage& from, krellix::ScriptMessage& to) {
                // Copies only the overlap: a buffer that shrank is truncated, and the rest of a
                // buffer that grew is left untouched.
                for (int i = 0; i < std::min(from.getSize(), to.getSize()); ++i)
                    to.write(i, from.read(i));
            };
            carry(copy.robot->getMemoryBuffer(), fresh->getMemoryBuffer());
            carry(copy.robot->getOwnMessageBuffer(), fresh->getOwnMessageBuffer());
        }
        copy.robot = std::move(fresh);
        copy.config = config;
    }
    GameRobot* robot = copy.robot.get();
    robot->setTeam(teamOf(teamId));
    robot->setCounters(hitpoints, cooldown);
    place(robot, coord);
    return copy;
}

GameBase* BoardCopy::readBase(WireReader& in)
{
    const std::int32_t id = in.i32();
    const std::int32_t teamId = in.i32();
    const Coord coord = readCoord(in);
    const std::int32_t hitpoints = in.i32();
    const std::int32_t cooldown = in.i32();
    const std::int32_t maxHitpoints = in.i32();
    const std::int32_t maxCooldown = in.i32();

    BaseCopy& copy = copyOf(bases, basesPresent, id);
    const std::shared_ptr<krellix::BaseConfig>& config = baseConfig(maxHitpoints, maxCooldown);
    // Unlike a robot, a base can take a new config in place, so the existing base object is kept.
    if (!copy.base)
        copy.base = std::make_unique<GameBase>(id, config);
    else if (copy.base->getConfig() != config)
        copy.base->setConfig(config);
    GameBase* base = copy.base.get();
    base->setTeam(teamOf(teamId));
    base->setCounters(hitpoints, cooldown);
    place(base, coord);
    return base;
}

void BoardCopy::playTurn(WireReader& in, WireWriter& out, EntryFunction entry)
{
    // A new stamp marks every copy as not yet seen this turn.
    ++stamp;
    failedRobot = -1;
    // Last turn's occupants are removed from their cells; readRobot and readBase place this turn's
    // objects afresh.
    for (krellix::GameCell* cell : occupiedCells)
        cell->clearObject();
    occupiedCells.clear();

    in.i32();
    // Each config is seven 4-byte ints.
    configs.resize(in.count(CONFIG_VALUES * 4));
    for (auto& config : configs) {
        in.ints(config.data(), CONFIG_VALUES);
        // Memory and message sizes become vector lengths below, so both are bounded here.
        if (config[5] < 0 || config[5] > MAX_BUFFER || config[6] < 0 || config[6] > MAX_BUFFER)
            throw WireError("buffer size out of range");
    }
    // 28 bytes per robot: id, team, column, row, hitpoints, cooldown and config index.
    robotTable.resize(in.count(28));
    copyTable.resize(robotTable.size());
    // The copies stay where they are from here on: the table may point at them.
    for (std::size_t i = 0; i < robotTable.size(); ++i)
        robotTable[i] = readRobot(in, configs).robot.get();
    for (std::size_t i = 0; i < robotTable.size(); ++i)
        copyTable[i] = &robots[static_cast<std::size_t>(robotTable[i]->getId())];
    // 32 bytes per base: id, team, column, row, hitpoints, cooldown and both maxima.
    baseTable.resize(in.count(32));
    for (GameBase*& base : baseTable)
        base = readBase(in);

    // If any robot still holds the previous store, a fresh one is started so that the held
    // contents are not rewritten underneath it.
    if (messageStore.use_count() > 1)
        messageStore = std::make_shared<std::vector<std::int32_t>>();
    messageStore->clear();
    messageOffsets.resize(in.count(4));
    for (std::size_t& offset : messageOffsets) {
        const std::uint32_t size = in.count(4);
        offset = messageStore->size();
        // Each record is its length followed by its ints. Offsets are kept rather than pointers
        // because the store reallocates as it grows.
        messageStore->push_back(static_cast<std::int32_t>(size));
        messageStore->resize(offset + 1 + size);
        in.ints(messageStore->data() + offset + 1, size);
    }

    // 24 bytes is the fixed part of a call: index, two coordinates and flags.
    const std::uint32_t calls = in.count(24);
    called.clear();
    for (std::uint32_t call = 0; call < calls; ++call) {
        const std::uint32_t index = in.index(robotTable.size());
        GameRobot* robot = robotTable[index];
        std::vector<std::int32_t>& enginesBuffers = copyTable[index]->enginesBuffers;
        const Coord move = readCoord(in);
        const Coord shoot = readCoord(in);
        const std::uint32_t flags = in.u32();
        if (flags & ~REQUEST_BUFFERS)
            throw WireError("unknown request flags");
        krellix::ScriptMessage& memory = robot->getMemoryBuffer();
        krellix::ScriptMessage& message = robot->getOwnMessageBuffer();
        const auto memorySize = static_cast<std::size_t>(memory.getSize());
        const auto messageSize = static_cast<std::size_t>(message.getSize());
        // The engine sends the buffers of a robot the host has not seen; they become both the
        // robot's contents and the stored baseline.
        if (flags & REQUEST_BUFFERS) {
            enginesBuffers.resize(memorySize + messageSize);
            in.ints(enginesBuffers.data(), enginesBuffers.size());
            memory.assign(enginesBuffers.data());
            message.assign(enginesBuffers.data() + memorySize);
        } else if (enginesBuffers.size() != memorySize + messageSize) {
            throw WireError("buffers of robot " + std::to_string(robot->getId()) + " were never sent");
        }
        robot->setMoveCoord(move);
        robot->setShootCoord(shoot);
        robot->clearIntents();
        robot->clearProgramReport();
        // The view, intents, report and inbox are reset on every call because the robot object
        // persists from turn to turn.
        robot->clearView();
        for (std::uint32_t k = in.count(4); k > 0; --k)
            robot->addRobotInView(robotTable[in.index(robotTable.size())]);
        for (std::uint32_t k = in.count(4); k > 0; --k)
            robot->addBaseInView(baseTable[in.index(baseTable.size())]);
        inbox.resize(in.count(4));
        for (const std::int32_t*& record : inbox)
            record = messageStore->data() + messageOffsets[in.index(messageOffsets.size())];
        robot->clearMessages();
        robot->receiveMessages(messageStore, inbox.data(), inbox.size());

        // Set around the call so that an exception escaping entry leaves this robot's id behind;
        // it is reset only on a normal return.
        failedRobot = robot->getId();
        {
            krellix::ScriptRobotController controller(robot, map.get(), &arena);
            entry(&controller);
        }
        failedRobot = -1;

        // Each buffer is compared with the engine's baseline; only a changed buffer is sent, and
        // the baseline is updated to match it.
        const bool memoryChanged = !std::equal(memory.data(), memory.data() + memorySize, enginesBuffers.data());
        const bool messageChanged =
            !std::equal(message.data(), message.data() + messageSize, enginesBuffers.data() + memorySize);
        if (memoryChanged)
            std::copy(memory.data(), memory.data() + memorySize, enginesBuffers.data());
        if (messageChanged)
            std::copy(message.data(), message.data() + messageSize, enginesBuffers.data() + memorySize);
        // begin resets the writer, so the frame starts with the first result. A turn with no calls
        // begins the frame after the loop instead.
        if (call == 0)
            out.begin(Message::TurnDone);
        out.u32((robot->isMoving() ? RESULT_MOVING : 0) | (robot->isShooting() ? RESULT_SHOOTING : 0) |
                (robot->isTransmitting() ? RESULT_TRANSMITTING : 0) | (memoryChanged ? RESULT_MEMORY : 0) |
                (messageChanged ? RESULT_MESSAGE : 0));
        out.i32(robot->getMoveCoord().getCol());
        out.i32(robot->getMoveCoord().getRow());
        out.i32(robot->getShootCoord().getCol());
        out.i32(robot->getShootCoord().getRow());
        if (memoryChanged)
            out.ints(memory.data(), memorySize);
        if (messageChanged)
            out.ints(message.data(), messageSize);
        // The debug text goes last, as a length-prefixed text.
        out.text(robot->getDebugText());
        called.push_back(robot);
    }
    in.expectEnd();
    if (calls == 0)
        out.begin(Message::TurnDone);
    // finish throws if the payload exceeds MAX_FRAME_SIZE.
    out.finish();
    // Inboxes let go of this turn's messages, so that the store is reused.
    for (GameRobot* robot : called)
        robot->clearMessages();
    // Sweeping after every call has run drops the copies the engine did not mention this turn.
    sweep(robots, robotsPresent, robotsBefore);
    sweep(bases, basesPresent, basesBefore);
}

} // namespace robothost
