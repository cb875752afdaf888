#pragma once

#include "krellix/ActiveGameObjectState.h"

#include <string>

namespace krellix {

class GameRobot;

class RobotState : public ActiveGameObjectState {
public:
    RobotState() = default;
    explicit RobotState(const GameRobot& robot);

    bool moving = false;
    bool shooting = false;
    bool transmitting = false;
    Coord shootCoord;
    Coord moveCoord;
    std::int32_t viewDistance = 0;
    std::int32_t shootDistance = 0;
    std::int32_t transmitDistance = 0;
    // What the robot's program reported in this turn: its own text (empty
    // when none), the work its call took (-1 when its kind of program is
    // not measured) and whether the call was cut short by its budget.
    std::string debugText;
    std::int32_t workUsed = -1;
    bool budgetExceeded = false;

    bool isMoving() const { return moving; }
    bool isShooting() const { return shooting; }
    bool isTransmitting() const { return transmitting; }
    const Coord& getShootCoord() const { return shootCoord; }
    const Coord& getMoveCoord() const { return moveCoord; }
    std::int32_t getViewDistance() const { return viewDistance; }
    std::int32_t getShootDistance() const { return shootDistance; }
    std::int32_t getTransmitDistance() const { return transmitDistance; }
    const std::string& getDebugText() const { return debugText; }
    std::int32_t getWorkUsed() const { return workUsed; }
    bool isBudgetExceeded() const { return budgetExceeded; }

    bool operator==(const RobotState& other) const
    {
        return sameActiveFields(other) && moving == other.moving && shooting == other.shooting &&
               transmitting == other.transmitting && shootCoord == other.shootCoord && moveCoord == other.moveCoord &&
               viewDistance == other.viewDistance && shootDistance == other.shootDistance &&
               transmitDistance == other.transmitDistance && workUsed == other.workUsed &&
               budgetExceeded == other.budgetExceeded && debugText == other.debugText;
    }
    bool operator!=(const RobotState& other) const { return !(*this == other); }
};

} // namespace krellix
