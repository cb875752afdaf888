/*
 * Defines the observer-relative answers for robot and base views. Coordinate, team and hitpoints
 * are read from the observed object on each call, while distance and enmity are the values stored
 * when the view was built.
 */
#include "krellix/ScriptObject.h"

#include "krellix/GameRobot.h"
#include "krellix/Team.h"

namespace krellix {

template <typename Interface>
Coord ScriptObject<Interface>::getCoord() const
{
    return object->getCoord();
}

template <typename Interface>
int ScriptObject<Interface>::getTeamId() const
{
    const Team* team = object->getTeam();
    // An object with no team reports -1.
    return team ? team->getId() : -1;
}

template <typename Interface>
bool ScriptObject<Interface>::isEnemy() const
{
    return enemy;
}

template <typename Interface>
bool ScriptObject<Interface>::isNeutral() const
{
    return !object->hasTeam();
}

template <typename Interface>
int ScriptObject<Interface>::getDistanceTo() const
{
    return distance;
}

template <typename Interface>
bool ScriptObject<Interface>::isInViewRange() const
{
    // The range tests are inclusive: a distance equal to the observer's view distance counts as in
    // view. The same holds for shoot and transmit range.
    return getDistanceTo() <= observer->getViewDistance();
}

template <typename Interface>
bool ScriptObject<Interface>::isInShootRange() const
{
    return getDistanceTo() <= observer->getShootDistance();
}

template <typename Interface>
bool ScriptObject<Interface>::isInTransmitRange() const
{
    return getDistanceTo() <= observer->getTransmitDistance();
}

template <typename Interface>
int ScriptObject<Interface>::getHitpoints() const
{
    return object->getHitpoints();
}

template <typename Interface>
int ScriptObject<Interface>::getMaxHitpoints() const
{
    return object->getMaxHitpoints();
}

// Explicit instantiations for the two interfaces, so the template bodies need not be visible where
// the views are used.
template class ScriptObject<Robot>;
template class ScriptObject<Base>;

} // namespace krellix
