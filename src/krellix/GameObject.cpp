/*
 * Decides whether two objects are enemies by comparing their teams' ids.
 */
#include "krellix/GameObject.h"

#include "krellix/Team.h"

namespace krellix {

bool GameObject::isEnemy(const GameObject& other) const
{
    return team && other.team && team->getId() != other.team->getId();
}

} // namespace krellix
