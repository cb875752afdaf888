#pragma once

#include "krellix/Base.h"
#include "krellix/GameBase.h"
#include "krellix/ScriptObject.h"

namespace krellix {

// A base as the observer sees it. A view arena reuses the memory of base views
// without destroying them, so they must own nothing.
class ScriptBase : public ScriptObject<Base> {
public:
    ScriptBase(GameBase* base, GameRobot* observer) : ScriptObject<Base>(base, observer), base(base) {}

    bool isActive() const override;
    int getConstructionCooldown() const override;
    int getMaxConstructionCooldown() const override;

private:
    GameBase* base;
};

} // namespace krellix
