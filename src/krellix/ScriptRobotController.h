#pragma once

#include "krellix/RobotController.h"
#include "krellix/ScriptRobot.h"
#include "krellix/ScriptViewArena.h"

#include <cstdint>

namespace krellix {

class GameCell;
class GameMap;
class GameRobot;
class OccupancyGrid;

// Where a robot in view stands and its team (as OccupancyGrid::teamCode), as
// the turn saw it, so that a view is built without reading the robot itself.
struct SeenRobot {
    Coord coord;
    std::int32_t teamCode;
};

// The controller one robot's program gets for one turn. It reads the robot's
// state, hands out views of what the robot sees (built on first request, at
// most one per object, robot list entry or cell) and records the program's
// intents on the robot after checking their preconditions.
class ScriptRobotController : public RobotController, public ScriptRobot {
public:
    ScriptRobotController(GameRobot* robot, GameMap* map);
    // Builds the views in arena, which must serve no other controller while
    // this one lives. When given, grid is a picture of map for this turn and
    // seen describes the robot's robots in view, in order.
    ScriptRobotController(GameRobot* robot, GameMap* map, ScriptViewArena* arena,
                          const OccupancyGrid* grid = nullptr, const SeenRobot* seen = nullptr);
    ~ScriptRobotController() override;
    ScriptRobotController(const ScriptRobotController&) = delete;
    ScriptRobotController& operator=(const ScriptRobotController&) = delete;

    int getNumOfRobotsInView() const override;
    int getNumOfBasesInView() const override;
    Robot* getRobotInView(int index) const override;
    Base* getBaseInView(int index) const override;
    int getNumOfMessages() const override;
    Message* getMessage(int index) const override;
    Message* getOwnMessage() const override;
    Message* getMemory() const override;
    bool isShooting() const override;
    bool isMoving() const override;
    bool isTransmitting() const override;
    bool canMoveAt(int direction) const override;
    bool canShootAt(const Coord& target) const override;
    void moveAt(int direction) override;
    void moveTo(const Coord& target) override;
    void shootAt(const Coord& target) override;
    void transmit() override;
    void cancelMove() override;
    void cancelShoot() override;
    void cancelTransmit() override;
    bool cellExists(const Coord& coord) const override;
    Cell* getCell(const Coord& coord) const override;
    void setDebugText(const char* text) override;

private:
    Robot* makeRobotView(int index) const;
    Base* makeBaseView(int index) const;
    GameCell* findCell(const Coord& coord) const;
    bool isBaseOn(const Coord& coord, bool& cellExists) const;

    GameMap* map;
    const OccupancyGrid* grid;
    const SeenRobot* seen;
    std::int32_t ownTeamCode;
    ScriptViewArena ownArena;
    ScriptViewArena* arena;
};

} // namespace krellix
