/*
 * Keeps a robot's state for one turn and carries it between turns. A move or shot is flagged only
 * when its target is reachable at the moment it is set. Received messages are size-prefixed
 * records whose values live in shared stores, and each is wrapped into a message object only when
 * first asked for. finishTurn applies damage, counts the cooldown and clears the intents.
 */
#include "krellix/GameRobot.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace krellix {

namespace {
template <typename T>
T* entryOrNull(const std::vector<T*>& list, int index)
{
    // A negative index throws, while an index past the end gives null, so a caller can probe for
    // the end.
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
    // Any target other than a neighbour is still stored, but moving stays false.
    moving = isNeighbour(target);
}

void GameRobot::setShootCoord(const Coord& target)
{
    shootCoord = target;
    // Cooldown and distance are judged when the target is set, not when the shot is played.
    shooting = canShootAt(target);
}

void GameRobot::setDebugText(std::string_view text)
{
    if (text.size() > MAX_DEBUG_TEXT_BYTES) {
        // When the first byte dropped continues a UTF-8 sequence (10xxxxxx),
        // the sequence's first byte is at most three bytes before it: cut
        // there. Bytes that are not UTF-8 are cut where they fall.
        const auto continues = [&text](std::size_t at) {
            return (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80;
        };
        std::size_t cut = MAX_DEBUG_TEXT_BYTES;
        // With 256: if bytes 256 and 255 continue a sequence and 254 does not, cut ends at 254 and
        // bytes 0 to 253 are kept. If 253 to 256 all continue, the loop stops at 253 and the cut
        // falls back to 256.
        while (cut > MAX_DEBUG_TEXT_BYTES - 3 && continues(cut))
            --cut;
        text = text.substr(0, continues(cut) ? MAX_DEBUG_TEXT_BYTES : cut);
    }
    debugText.assign(text.data(), text.size());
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
    const auto position = static_cast<std::size_t>(index);
    if (position >= inbox.size())
        return nullptr;
    // The table is padded with nulls up to the asked index, so only messages that are read get
    // built.
    if (openedMessages.size() <= position)
        openedMessages.resize(position + 1, nullptr);
    if (!openedMessages[position]) {
        const std::int32_t* record = inbox[position];
        // record[0] holds the size and the values follow it. The deque keeps every built message
        // at a fixed address as more are added, so handed-out pointers stay valid until
        // clearMessages.
        openedMessageStorage.emplace_back(record + 1, record[0]);
        openedMessages[position] = &openedMessageStorage.back();
    }
    return openedMessages[position];
}

void GameRobot::clearMessages()
{
    inbox.clear();
    // The stores own the values that the inbox pointers point into, so the two are cleared
    // together.
    inboxStores.clear();
    openedMessages.clear();
    openedMessageStorage.clear();
}

void GameRobot::receiveMessage(const Message& message)
{
    // A negative size is stored as zero.
    const int size = std::max(message.getSize(), 0);
    auto store = std::make_shared<std::vector<std::int32_t>>();
    store->reserve(static_cast<std::size_t>(size) + 1);
    store->push_back(size);
    for (int i = 0; i < size; ++i)
        store->push_back(message.read(i));
    const std::int32_t* record = store->data();
    // The single record is delivered through the shared path, which keeps its store alive.
    receiveMessages(std::move(store), &record, 1);
}

void GameRobot::receiveMessages(const std::shared_ptr<const std::vector<std::int32_t>>& store,
                                const std::int32_t* const* records, std::size_t count)
{
    if (count == 0)
        return;
    // Only the most recent store is compared, so consecutive batches from one store hold one
    // reference to it.
    if (inboxStores.empty() || inboxStores.back() != store)
        inboxStores.push_back(store);
    inbox.insert(inbox.end(), records, records + count);
}

void GameRobot::appendOwnMessageTo(std::vector<std::int32_t>& store) const
{
    const int size = ownMessage->getSize();
    store.push_back(size);
    store.insert(store.end(), ownMessage->data(), ownMessage->data() + size);
}

void GameRobot::finishTurn()
{
    // Damage is applied before the flags are cleared. A robot that shot this turn restarts its
    // full cooldown; any other robot counts down by one, stopping at zero.
    applyDamage(damage);
    if (shooting)
        cooldown = getMaxCooldown();
    else if (cooldown > 0)
        --cooldown;
    clearIntents();
    damage = 0;
}

} // namespace krellix
