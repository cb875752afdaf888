/*
 * Holds a non-owning pointer to the cell's occupant. setObject also writes the cell's coordinate
 * into the object. The typed getters check getType before casting.
 */
#include "krellix/GameCell.h"

#include "krellix/GameBase.h"
#include "krellix/GameObject.h"
#include "krellix/GameRobot.h"

namespace krellix {

void GameCell::setObject(GameObject* object)
{
    occupant = object;
    // Passing null empties the cell without touching any object.
    if (object)
        object->setCoord(coord);
}

bool GameCell::isRobotHere() const
{
    return occupant && occupant->getType() == GameObject::TYPE_ROBOT;
}

bool GameCell::isBaseHere() const
{
    return occupant && occupant->getType() == GameObject::TYPE_BASE;
}

GameRobot* GameCell::getRobot() const
{
    // static_cast relies on getType matching the object's real class.
    return isRobotHere() ? static_cast<GameRobot*>(occupant) : nullptr;
}

GameBase* GameCell::getBase() const
{
    return isBaseHere() ? static_cast<GameBase*>(occupant) : nullptr;
}

} // namespace krellix
