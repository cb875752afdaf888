/*
 * Gives a robot's program its controller: the robot's view of itself, the robots, bases and cells
 * it sees, its messages, and the orders it may give. Views are built on first request into an
 * arena, either owned or lent by the caller, and are cached there until the controller releases
 * the arena. Cell lookups go through an occupancy grid when one is given, else through the map.
 * Seen-robot records, when given, supply distance and enmity without asking the robots.
 */
#include "krellix/ScriptRobotController.h"

#include "krellix/GameMap.h"
#include "krellix/GameRobot.h"
#include "krellix/OccupancyGrid.h"
#include "krellix/ScriptBase.h"
#include "krellix/ScriptCell.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace krellix {

namespace {
[[noreturn]] void throwNegativeIndex(int index)
{
    throw std::out_of_range("negative index " + std::to_string(index));
}

inline void checkIndex(int index)
{
    // Only negative indexes reach this check, because callers have already turned indexes past the
    // end into null.
    if (index < 0)
        throwNegativeIndex(index);
}
} // namespace

ScriptRobotController::ScriptRobotController(GameRobot* robot, GameMap* map)
    : ScriptRobotController(robot, map, nullptr)
{
}

// The robot observes itself, so its own distance is zero and it is no enemy of itself. A lent
// arena is used in place of the controller's own.
ScriptRobotController::ScriptRobotController(GameRobot* robot, GameMap* map, ScriptViewArena* lentArena,
                                             const OccupancyGrid* grid, const SeenRobot* seen)
    : ScriptRobot(robot, robot), map(map), grid(grid), seen(seen), ownTeamCode(OccupancyGrid::teamCode(*robot)),
      arena(lentArena ? lentArena : &ownArena)
{
    // Views left by an earlier user of the arena are released first. Each robot and base in view
    // then gets one null slot, which marks a view not yet built.
    arena->release();
    arena->robotsInView.assign(static_cast<std::size_t>(robot->getNumOfRobotsInView()), nullptr);
    arena->basesInView.assign(static_cast<std::size_t>(robot->getNumOfBasesInView()), nullptr);
}

ScriptRobotController::~ScriptRobotController()
{
    // After release the arena's memory can be reused, so views handed to the script must not be
    // kept past the controller.
    arena->release();
}

int ScriptRobotController::getNumOfRobotsInView() const
{
    return static_cast<int>(arena->robotsInView.size());
}

int ScriptRobotController::getNumOfBasesInView() const
{
    return static_cast<int>(arena->basesInView.size());
}

Robot* ScriptRobotController::getRobotInView(int index) const
{
    // An index at or past the end gives null and is tested before the sign: with 3 robots in view,
    // index 3 gives null and index -1 throws out_of_range.
    if (index >= getNumOfRobotsInView())
        return nullptr;
    checkIndex(index);
    Robot* view = arena->robotsInView[static_cast<std::size_t>(index)];
    // Each slot's view is built once; later calls return the same pointer.
    return view ? view : makeRobotView(index);
}

Base* ScriptRobotController::getBaseInView(int index) const
{
    if (index >= getNumOfBasesInView())
        return nullptr;
    checkIndex(index);
    Base* view = arena->basesInView[static_cast<std::size_t>(index)];
    return view ? view : makeBaseView(index);
}

// Kept apart so that handing out a view already built stays a few instructions.
[[gnu::noinline]] Robot* ScriptRobotController::makeRobotView(int index) const
{
    const auto position = static_cast<std::size_t>(index);
    GameRobot* other = robot->getRobotsInView()[position];
    // Without a seen picture, the view takes distance and enmity from the robots themselves.
    if (!seen)
        return arena->robotsInView[position] = arena->create<ScriptRobot>(other, robot);
    const SeenRobot& where = seen[position];
    // Codes from 2 on stand for teams; robots without a team are nobody's enemy.
    const bool enemy = ownTeamCode >= 2 && where.teamCode >= 2 && ownTeamCode != where.teamCode;
    // The distance runs from the observer to the coordinate recorded in the picture.
    return arena->robotsInView[position] =
               arena->create<ScriptRobot>(other, robot, robot->getCoord().distanceTo(where.coord), enemy);
}

[[gnu::noinline]] Base* ScriptRobotController::makeBaseView(int index) const
{
    const auto position = static_cast<std::size_t>(index);
    return arena->basesInView[position] = arena->create<ScriptBase>(robot->getBasesInView()[position], robot);
}

int ScriptRobotController::getNumOfMessages() const
{
    return robot->getNumOfMessages();
}

Message* ScriptRobotController::getMessage(int index) const
{
    return robot->getMessage(index);
}

Message* ScriptRobotController::getOwnMessage() const
{
    return robot->getOwnMessage();
}

Message* ScriptRobotController::getMemory() const
{
    return robot->getMemory();
}

bool ScriptRobotController::isShooting() const
{
    return robot->isShooting();
}

bool ScriptRobotController::isMoving() const
{
    return robot->isMoving();
}

bool ScriptRobotController::isTransmitting() const
{
    return robot->isTransmitting();
}

GameCell* ScriptRobotController::findCell(const Coord& coord) const
{
    if (!grid)
        return map->getCell(coord);
    // A negative index means the coordinate lies outside the grid.
    const long long index = grid->indexOf(coord);
    return index < 0 ? nullptr : grid->cellAt(static_cast<std::size_t>(index));
}

bool ScriptRobotController::isBaseOn(const Coord& coord, bool& cellExists) const
{
    if (!grid) {
        const GameCell* cell = map->getCell(coord);
        cellExists = cell != nullptr;
        return cell && cell->isBaseHere();
    }
    const long long index = grid->indexOf(coord);
    // A valid grid index may still hold no cell, so a cell exists only when there is both an index
    // and a cell at it.
    cellExists = index >= 0 && grid->cellAt(static_cast<std::size_t>(index));
    return cellExists && grid->isBaseAt(static_cast<std::size_t>(index));
}

bool ScriptRobotController::canMoveAt(int direction) const
{
    const Coord target = robot->getCoord().atDirection(direction);
    bool cellExists = false;
    // A move is refused when the target is off the map, holds a base, or is not exactly one step
    // away.
    if (isBaseOn(target, cellExists) || !cellExists)
        return false;
    return robot->getCoord().distanceTo(target) == 1;
}

bool ScriptRobotController::canShootAt(const Coord& target) const
{
    // Shooting needs an existing cell, no cooldown left and a target within the inclusive shoot
    // distance; view range is not checked.
    return findCell(target) && robot->getCooldown() == 0 &&
           robot->getCoord().distanceTo(target) <= robot->getShootDistance();
}

void ScriptRobotController::moveAt(int direction)
{
    // A refused move also cancels any move already ordered, instead of keeping it.
    if (canMoveAt(direction))
        robot->setMoveCoord(robot->getCoord().atDirection(direction));
    else
        cancelMove();
}

void ScriptRobotController::moveTo(const Coord& target)
{
    // Takes one step in the direction of the target, with the same checks as moveAt.
    moveAt(robot->getCoord().directionTo(target));
}

void ScriptRobotController::shootAt(const Coord& target)
{
    // A refused shot likewise cancels any shot already ordered.
    if (canShootAt(target))
        robot->setShootCoord(target);
    else
        cancelShoot();
}

void ScriptRobotController::transmit()
{
    robot->transmit();
}

void ScriptRobotController::cancelMove()
{
    robot->cancelMove();
}

void ScriptRobotController::cancelShoot()
{
    robot->cancelShoot();
}

void ScriptRobotController::cancelTransmit()
{
    robot->cancelTransmit();
}

bool ScriptRobotController::cellExists(const Coord& coord) const
{
    // Cells beyond the robot's view distance are reported missing even when they exist.
    return robot->getCoord().distanceTo(coord) <= getViewDistance() && findCell(coord);
}

Cell* ScriptRobotController::getCell(const Coord& coord) const
{
    if (!cellExists(coord))
        return nullptr;
    auto& cache = arena->cellCache;
    // The cache is kept sorted by coordinate, and inserting at the lower bound keeps it sorted.
    // Each coordinate therefore gets one view per arena.
    auto entry = std::lower_bound(cache.begin(), cache.end(), coord,
                                  [](const std::pair<Coord, Cell*>& e, const Coord& c) { return e.first < c; });
    if (entry != cache.end() && entry->first == coord)
        return entry->second;
    Cell* view = arena->create<ScriptCell>(findCell(coord), robot, arena);
    cache.insert(entry, {coord, view});
    return view;
}

void ScriptRobotController::setDebugText(const char* text)
{
    // Reads no further than the robot keeps, and one byte more to tell where a cut falls.
    robot->setDebugText(text ? std::string_view(text, strnlen(text, GameRobot::MAX_DEBUG_TEXT_BYTES + 1))
                             : std::string_view());
}

} // namespace krellix
