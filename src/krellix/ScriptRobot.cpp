/*
 * Implements the Robot interface for a view. The operations shared with bases forward to the
 * ScriptObject part and answer as the observer sees the robot. The robot-only operations ask the
 * observed GameRobot directly, so they report its current state.
 */
#include "krellix/ScriptRobot.h"

#include "krellix/GameRobot.h"

namespace krellix {

Coord ScriptRobot::getCoord() const
{
    return ScriptObject::getCoord();
}

int ScriptRobot::getTeamId() const
{
    return ScriptObject::getTeamId();
}

bool ScriptRobot::isEnemy() const
{
    return ScriptObject::isEnemy();
}

bool ScriptRobot::isNeutral() const
{
    return ScriptObject::isNeutral();
}

int ScriptRobot::getDistanceTo() const
{
    return ScriptObject::getDistanceTo();
}

bool ScriptRobot::isInViewRange() const
{
    return ScriptObject::isInViewRange();
}

bool ScriptRobot::isInShootRange() const
{
    return ScriptObject::isInShootRange();
}

bool ScriptRobot::isInTransmitRange() const
{
    return ScriptObject::isInTransmitRange();
}

int ScriptRobot::getHitpoints() const
{
    return ScriptObject::getHitpoints();
}

int ScriptRobot::getMaxHitpoints() const
{
    return ScriptObject::getMaxHitpoints();
}

int ScriptRobot::getWeaponCooldown() const
{
    // Cooldown and the distances below belong to the observed robot, unlike the range tests above,
    // which use the observer's distances.
    return robot->getCooldown();
}

int ScriptRobot::getMaxWeaponCooldown() const
{
    return robot->getMaxCooldown();
}

int ScriptRobot::getViewDistance() const
{
    return robot->getViewDistance();
}

int ScriptRobot::getShootDistance() const
{
    return robot->getShootDistance();
}

int ScriptRobot::getTransmitDistance() const
{
    return robot->getTransmitDistance();
}

bool ScriptRobot::canShoot() const
{
    return robot->canShoot();
}

} // namespace krellix
