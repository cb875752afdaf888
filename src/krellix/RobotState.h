#pragma once

#include "krellix/ActiveGameObjectState.h"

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

    bool isMoving() const { return moving; }
    bool isShooting() const { return shooting; }
    bool isTransmitting() const { return transmitting; }
    const Coord& getShootCoord() const { return shootCoord; }
    const Coord& getMoveCoord() const { return moveCoord; }
    std::int32_t getViewDistance() const { return viewDistance; }
    std::int32_t getShootDistance() const { return shootDistance; }
    std::int32_t getTransmitDistance() const { return transmitDistance; }

    bool operator==(const RobotState& other) const
    {
        return sameActiveFields(other) && moving == other.moving && shooting == other.shooting &&
               transmitting == other.transmitting && shootCoord == other.shootCoord && moveCoord == other.moveCoord &&
               viewDistance == other.viewDistance && shootDistance == other.shootDistance &&
               transmitDistance == other.transmitDistance;
    }
    bool operator!=(const RobotState& other) const { return !(*this == other); }
};

} // namespace krellix
