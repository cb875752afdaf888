#include "krellix/ScriptBase.h"

#include "krellix/GameBase.h"
#include "krellix/GameRobot.h"

namespace krellix {

bool ScriptBase::isActive() const
{
    return base->isActive();
}

int ScriptBase::getConstructionCooldown() const
{
    return base->getCooldown();
}

int ScriptBase::getMaxConstructionCooldown() const
{
    return base->getMaxCooldown();
}

} // namespace krellix
