/*
 * Answers the Base interface for one base as an observing robot sees it. The ten Object queries
 * are overridden only to route them to the privately inherited ScriptObject, built from the same
 * base and observer, because Base is a public virtual base. isActive and both construction
 * cooldowns read the GameBase directly.
 */
#include "krellix/ScriptBase.h"

#include "krellix/GameBase.h"
#include "krellix/GameRobot.h"

namespace krellix {

Coord ScriptBase::getCoord() const
{
    return ScriptObject::getCoord();
}

int ScriptBase::getTeamId() const
{
    return ScriptObject::getTeamId();
}

bool ScriptBase::isEnemy() const
{
    return ScriptObject::isEnemy();
}

bool ScriptBase::isNeutral() const
{
    return ScriptObject::isNeutral();
}

int ScriptBase::getDistanceTo() const
{
    return ScriptObject::getDistanceTo();
}

bool ScriptBase::isInViewRange() const
{
    return ScriptObject::isInViewRange();
}

bool ScriptBase::isInShootRange() const
{
    return ScriptObject::isInShootRange();
}

bool ScriptBase::isInTransmitRange() const
{
    return ScriptObject::isInTransmitRange();
}

int ScriptBase::getHitpoints() const
{
    return ScriptObject::getHitpoints();
}

int ScriptBase::getMaxHitpoints() const
{
    return ScriptObject::getMaxHitpoints();
}

bool ScriptBase::isActive() const
{
    return base->isActive();
}

int ScriptBase::getConstructionCooldown() const
{
    // The construction cooldown is the GameBase's own cooldown, and its maximum below likewise
    // reads getMaxCooldown.
    return base->getCooldown();
}

int ScriptBase::getMaxConstructionCooldown() const
{
    return base->getMaxCooldown();
}

} // namespace krellix
