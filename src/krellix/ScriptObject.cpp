#include "krellix/ScriptObject.h"

#include "krellix/GameRobot.h"
#include "krellix/Team.h"

namespace krellix {

Coord ScriptObject::getCoord() const
{
    return object->getCoord();
}

int ScriptObject::getTeamId() const
{
    const Team* team = object->getTeam();
    return team ? team->getId() : -1;
}

bool ScriptObject::isEnemy() const
{
    return enemy;
}

bool ScriptObject::isNeutral() const
{
    return !object->hasTeam();
}

int ScriptObject::getDistanceTo() const
{
    return distance;
}

bool ScriptObject::isInViewRange() const
{
    return getDistanceTo() <= observer->getViewDistance();
}

bool ScriptObject::isInShootRange() const
{
    return getDistanceTo() <= observer->getShootDistance();
}

bool ScriptObject::isInTransmitRange() const
{
    return getDistanceTo() <= observer->getTransmitDistance();
}

int ScriptObject::getHitpoints() const
{
    return object->getHitpoints();
}

int ScriptObject::getMaxHitpoints() const
{
    return object->getMaxHitpoints();
}

} // namespace krellix
