#include "krellix/GameRobot.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace krellix {

namespace {
template <typename T>
T* entryOrNull(const std::vector<T*>& list, int index)
{
    if (index < 0)
        throw std::out_of_range("negative index " + std::to_string(index));
    return static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : nullptr;
}
} // namespace

GameRobot::GameRobot(std::int32_t id, std::shared_ptr<RobotConfig> robotConfig)
    : ActiveGameObject(id), config(std::move(robotConfig)),
      ownMessage(std::make_shared<ScriptMessage>(config->getMessageSize())),
      memory(std::make_shared<ScriptMessage>(config->getMemorySize()))
{
    hitpoints = getMaxHitpoints();
}

void GameRobot::setMoveCoord(const Coord& target)
{
    moveCoord = target;
    moving = isNeighbour(target);
}

void GameRobot::setShootCoord(const Coord& target)
{
    shootCoord = target;
    shooting = canShootAt(target);
}

void GameRobot::clearView()
{
    robotsInView.clear();
    basesInView.clear();
}

GameRobot* GameRobot::getRobotInView(int index) const
{
    return entryOrNull(robotsInView, index);
}

GameBase* GameRobot::getBaseInView(int index) const
{
    return entryOrNull(basesInView, index);
}

Message* GameRobot::getMessage(int index) const
{
    if (index < 0)
        throw std::out_of_range("negative index " + std::to_string(index));
    return static_cast<std::size_t>(index) < inbox.size() ? &inbox[static_cast<std::size_t>(index)] : nullptr;
}

void GameRobot::receiveMessage(const Message& message)
{
    auto store = std::make_shared<std::vector<std::int32_t>>();
    const int size = message.getSize();
    store->reserve(static_cast<std::size_t>(std::max(size, 0)));
    for (int i = 0; i < size; ++i)
        store->push_back(message.read(i));
    receiveMessage(std::move(store), 0, size);
}

void GameRobot::receiveMessage(const std::shared_ptr<const std::vector<std::int32_t>>& store, std::size_t offset,
                               int size)
{
    if (inboxStores.empty() || inboxStores.back() != store)
        inboxStores.push_back(store);
    inbox.emplace_back(store->data() + offset, size);
}

void GameRobot::appendOwnMessageTo(std::vector<std::int32_t>& store) const
{
    const int size = ownMessage->getSize();
    for (int i = 0; i < size; ++i)
        store.push_back(ownMessage->ScriptMessage::read(i));
}

void GameRobot::finishTurn()
{
    applyDamage(damage);
    if (shooting)
        cooldown = getMaxCooldown();
    else if (cooldown > 0)
        --cooldown;
    clearIntents();
    damage = 0;
}

} // namespace krellix
