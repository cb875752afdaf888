#include "krellix/ScriptRobot.h"

#include "krellix/GameRobot.h"

namespace krellix {

int ScriptRobot::getWeaponCooldown() const
{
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
