#pragma once

#include "krellix/Base.h"
#include "krellix/GameBase.h"
#include "krellix/ScriptObject.h"

namespace krellix {

// A base as the observer sees it. A view arena reuses the memory of base views
// without destroying them, so they must own nothing.
class ScriptBase : public virtual Base, private ScriptObject {
public:
    ScriptBase(GameBase* base, GameRobot* observer) : ScriptObject(base, observer), base(base) {}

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

    bool isActive() const override;
    int getConstructionCooldown() const override;
    int getMaxConstructionCooldown() const override;

private:
    GameBase* base;
};

} // namespace krellix
