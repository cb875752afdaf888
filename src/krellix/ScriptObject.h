#pragma once

#include "krellix/GameRobot.h"
#include "krellix/Team.h"

namespace krellix {

// What one robot, the observer, sees of a robot or base during one turn: the
// answers to the operations of Object. The distance and the enmity are taken
// once: nothing moves and no team changes while programs run.
//
// The views (ScriptRobot, ScriptBase) hold one of these and answer Object's
// operations from it. It is no Object itself: each view derives only from its
// own interface, so that the interface and its Object part sit at the view's
// address, one virtual table carries every operation in slot order, and a
// view handed over as an Object without a conversion (as scripts sometimes
// do) still works. Building a view then sets one virtual table pointer.
class ScriptObject {
public:
    // Inline: a busy turn builds tens of thousands of views.
    ScriptObject(ActiveGameObject* object, GameRobot* observer)
        : object(object), observer(observer), distance(object->getCoord().distanceTo(observer->getCoord())),
          enemy(object->isEnemy(*observer))
    {
    }
    // For a caller that knows the distance and the enmity already, as the turn
    // does from its picture of the board: both must be what the other
    // constructor would take.
    ScriptObject(ActiveGameObject* object, GameRobot* observer, int distance, bool enemy)
        : object(object), observer(observer), distance(distance), enemy(enemy)
    {
    }
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    Coord getCoord() const { return object->getCoord(); }
    int getTeamId() const
    {
        const Team* team = object->getTeam();
        return team ? team->getId() : -1;
    }
    bool isEnemy() const { return enemy; }
    bool isNeutral() const { return !object->hasTeam(); }
    int getDistanceTo() const { return distance; }
    bool isInViewRange() const { return distance <= observer->getViewDistance(); }
    bool isInShootRange() const { return distance <= observer->getShootDistance(); }
    bool isInTransmitRange() const { return distance <= observer->getTransmitDistance(); }
    int getHitpoints() const { return object->getHitpoints(); }
    int getMaxHitpoints() const { return object->getMaxHitpoints(); }

protected:
    ActiveGameObject* object;
    GameRobot* observer;
    int distance;
    bool enemy;
};

} // namespace krellix
