#pragma once

#include "krellix/Robot.h"
#include "krellix/ScriptObject.h"

namespace krellix {

class GameRobot;

// A robot as the observer sees it; a robot controller is also the view of its own robot.
// A view arena reuses the memory of robot views without destroying them, so
// they must own nothing.
class ScriptRobot : public virtual Robot, protected ScriptObject {
public:
    ScriptRobot(GameRobot* robot, GameRobot* observer) : ScriptObject(robot, observer), robot(robot) {}
    // See ScriptObject.
    ScriptRobot(GameRobot* robot, GameRobot* observer, int distance, bool enemy)
        : ScriptObject(robot, observer, distance, enemy), robot(robot)
    {
    }

    Coord getCoord() const override;
    int getTeamId() const override;
    bool isEnemy() const override;
    bool isNeutral() const override;
    int getDistanceTo() const override;
    bool isInViewRange() const override;
    bool isInShootRange() const override;
    bool isInTransmitRange() const override;
    int getHitpoints() const override;
    int getMaxHitpoints() const override;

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
