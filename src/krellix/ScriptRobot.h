#pragma once

#include "krellix/Robot.h"
#include "krellix/ScriptObject.h"

namespace krellix {

class GameRobot;

// A robot as the observer sees it; a robot controller is also the view of its own robot.
// A view arena reuses the memory of robot views without destroying them, so
// they must own nothing.
class ScriptRobot : public ScriptObject<Robot> {
public:
    ScriptRobot(GameRobot* robot, GameRobot* observer) : ScriptObject<Robot>(robot, observer), robot(robot) {}
    // See ScriptObject.
    ScriptRobot(GameRobot* robot, GameRobot* observer, int distance, bool enemy)
        : ScriptObject<Robot>(robot, observer, distance, enemy), robot(robot)
    {
    }

    int getWeaponCooldown() const override;
    int getMaxWeaponCooldown() const override;
    int getViewDistance() const override;
    int getShootDistance() const override;
    int getTransmitDistance() const override;
    bool canShoot() const override;

protected:
    GameRobot* robot;
};

} // namespace krellix
