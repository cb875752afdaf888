#pragma once

#include "krellix/Base.h"
#include "krellix/GameRobot.h"
#include "krellix/Robot.h"

namespace krellix {

// A robot or base as one robot, the observer, sees it during one turn. The
// distance and the enmity are taken once: nothing moves and no team changes
// while programs run.
//
// It derives from the view's own interface (Robot or Base), not from Object:
// then the interface and its Object part sit at the view's own address, one
// virtual table carries every operation in slot order, and a view handed over
// as an Object without a conversion (as scripts sometimes do) still works.
template <typename Interface>
class ScriptObject : public virtual Interface {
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

protected:
    ActiveGameObject* object;
    GameRobot* observer;
    int distance;
    bool enemy;
};

extern template class ScriptObject<Robot>;
extern template class ScriptObject<Base>;

} // namespace krellix
