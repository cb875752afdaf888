#pragma once

#include "krellix/ActiveGameObject.h"
#include "krellix/ProgramWorkReport.h"
#include "krellix/ReceivedMessage.h"
#include "krellix/RobotConfig.h"
#include "krellix/ScriptMessage.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace krellix {

class GameBase;

// A robot: its state, its intents for the current turn and what it saw and heard.
class GameRobot : public ActiveGameObject {
public:
    GameRobot(std::int32_t id, std::shared_ptr<RobotConfig> config);

    int getType() const override { return TYPE_ROBOT; }
    std::int32_t getMaxHitpoints() const override { return config->getHitpoints(); }
    std::int32_t getMaxCooldown() const override { return config->getWeaponCooldown(); }

    const RobotConfig& getConfig() const { return *config; }
    std::int32_t getViewDistance() const { return config->getViewDistance(); }
    std::int32_t getShootDistance() const { return config->getShootDistance(); }
    std::int32_t getTransmitDistance() const { return config->getTransmitDistance(); }

    bool isMoving() const { return moving; }
    bool isShooting() const { return shooting; }
    bool isTransmitting() const { return transmitting; }
    const Coord& getMoveCoord() const { return moveCoord; }
    const Coord& getShootCoord() const { return shootCoord; }

    // The move is meant only when the target is a neighbour.
    void setMoveCoord(const Coord& target);
    bool isNeighbour(const Coord& coord) const { return getCoord().distanceTo(coord) == 1; }
    bool canShoot() const { return cooldown == 0; }
    bool canShootAt(const Coord& coord) const { return canShoot() && getCoord().distanceTo(coord) <= getShootDistance(); }
    void setShootCoord(const Coord& target);
    void transmit() { transmitting = true; }
    void cancelMove() { moving = false; }
    void cancelShoot() { shooting = false; }
    void cancelTransmit() { transmitting = false; }
    // Clears the three flags; the targets keep their values.
    void clearIntents() { moving = shooting = transmitting = false; }
    Coord getDestination() const { return moving ? moveCoord : getCoord(); }

    void clearView();
    void addRobotInView(GameRobot* robot) { robotsInView.push_back(robot); }
    void addBaseInView(GameBase* base) { basesInView.push_back(base); }
    int getNumOfRobotsInView() const { return static_cast<int>(robotsInView.size()); }
    int getNumOfBasesInView() const { return static_cast<int>(basesInView.size()); }
    // Null at or past the end; a negative index throws std::out_of_range.
    GameRobot* getRobotInView(int index) const;
    GameBase* getBaseInView(int index) const;
    const std::vector<GameRobot*>& getRobotsInView() const { return robotsInView; }
    const std::vector<GameBase*>& getBasesInView() const { return basesInView; }

    Message* getOwnMessage() const { return ownMessage.get(); }
    Message* getMemory() const { return memory.get(); }
    // The same buffers with their values, for copying them whole.
    ScriptMessage& getOwnMessageBuffer() const { return *ownMessage; }
    ScriptMessage& getMemoryBuffer() const { return *memory; }
    int getNumOfMessages() const { return static_cast<int>(inbox.size()); }
    Message* getMessage(int index) const;
    void clearMessages();
    // Keeps a copy: later changes by the sender do not reach it.
    void receiveMessage(const Message& message);
    // Appends messages taken down in store, which must stay unchanged: each
    // record is the message's size followed by its values. The turn delivers
    // every message of a turn from one store, so that receivers share the
    // values instead of copying them.
    void receiveMessages(const std::shared_ptr<const std::vector<std::int32_t>>& store,
                         const std::int32_t* const* records, std::size_t count);
    // The inbox as such records, in order.
    const std::vector<const std::int32_t*>& getInboxRecords() const { return inbox; }
    // Appends the own message to store as such a record.
    void appendOwnMessageTo(std::vector<std::int32_t>& store) const;

    // What the robot's program reported about itself in this turn: a text
    // of its own and the work its call took. Cleared before each call.
    static constexpr std::size_t MAX_DEBUG_TEXT_BYTES = 256;
    const std::string& getDebugText() const { return debugText; }
    // Keeps at most MAX_DEBUG_TEXT_BYTES bytes, fewer where the cut would
    // split a UTF-8 sequence.
    void setDebugText(std::string_view text);
    std::int32_t getWorkUsed() const { return work.workUsed; }
    bool isBudgetExceeded() const { return work.budgetExceeded; }
    void setWorkReport(const ProgramWorkReport& report) { work = report; }
    void clearProgramReport()
    {
        debugText.clear();
        work = ProgramWorkReport();
    }

    // Subtracts the turn's damage, counts the weapon cooldown and clears the intents.
    void finishTurn();

private:
    std::shared_ptr<RobotConfig> config;
    bool moving = false;
    bool shooting = false;
    bool transmitting = false;
    Coord moveCoord;
    Coord shootCoord;
    std::shared_ptr<ScriptMessage> ownMessage;
    std::shared_ptr<ScriptMessage> memory;
    std::vector<const std::int32_t*> inbox;
    std::vector<std::shared_ptr<const std::vector<std::int32_t>>> inboxStores;
    // The messages handed out so far, built on request (programs may write to them).
    mutable std::vector<ReceivedMessage*> openedMessages;
    mutable std::deque<ReceivedMessage> openedMessageStorage;
    std::vector<GameRobot*> robotsInView;
    std::vector<GameBase*> basesInView;
    std::string debugText;
    ProgramWorkReport work;
};

} // namespace krellix
