#pragma once

#include "robothost/HostProcess.h"
#include "robothost/Wire.h"

#include "krellix/Coord.h"
#include "krellix/NativeLibrarySettings.h"
#include "krellix/TeamBatch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace krellix {
class GameBase;
class GameMap;
class GameRobot;
class RobotConfig;
class Team;
} // namespace krellix

namespace robothost {

class SandboxedLibrary;

// One team's host for one run. Each turn it sends the host a copy of what
// the team's robots see (the robots and bases in their views with their
// states, their memory and messages; the map's cells once at the start) and
// no more, and it checks every answer as it would a damaged file before it
// touches a robot: a move or shot the controller would have refused, a
// buffer of the wrong size or a message that does not parse makes the team
// forfeit instead.
class SandboxedTeam : public krellix::TeamBatch {
public:
    // Starts the host; a failure to start shows as the team's forfeit.
    SandboxedTeam(const SandboxedLibrary& library, const krellix::Team& team, const krellix::GameMap& map);
    ~SandboxedTeam() override;

    void send(const std::vector<krellix::GameRobot*>& robots, std::int32_t turn) override;
    std::optional<std::string> receive() override;

    // The request for the robots' calls of one turn, as sent.
    const WireWriter& encodeTurn(const std::vector<krellix::GameRobot*>& robots, std::int32_t turn);
    // Checks a TurnDone payload against the robots of the last request and,
    // only when all of it is sound, applies it. Returns what is wrong, or nothing.
    std::optional<std::string> applyTurnDone(const std::vector<std::uint8_t>& payload);

private:
    struct Result {
        std::uint32_t flags = 0;
        krellix::Coord move;
        krellix::Coord shoot;
        std::size_t memory = 0;
        std::size_t message = 0;
        std::string debugText;
    };

    void sendMap();
    void fail(HostProcess::Status status, const std::string& problem);
    std::uint32_t robotSlot(const krellix::GameRobot* robot);
    std::uint32_t baseSlot(const krellix::GameBase* base);
    std::uint32_t configSlot(const krellix::GameRobot* robot, bool ownTeam);
    bool isMoveTarget(const krellix::GameRobot& robot, const krellix::Coord& target) const;
    bool isShootTarget(const krellix::GameRobot& robot, const krellix::Coord& target) const;

    krellix::NativeLibrarySettings settings;
    const krellix::Team& team;
    const krellix::GameMap& map;
    std::unique_ptr<HostProcess> host;
    std::optional<std::string> failure;
    bool ready = false;
    Clock::time_point loadDeadline;
    Clock::time_point readyAt;
    Clock::time_point sentAt;

    // The last request: its robots and the largest answer they can have.
    std::vector<krellix::GameRobot*> sentRobots;
    std::uint32_t replyLimit = 0;
    // By robot id: whether the host keeps the robot's buffers already.
    std::vector<char> robotsKnownToHost;

    // Scratch space of the encoder and the decoder, reused from turn to turn.
    WireWriter writer;
    // By object id: the position in this turn's table, valid when stamped with this turn's stamp.
    struct Slot {
        std::uint32_t stamp = 0;
        std::uint32_t index = 0;
    };
    std::uint32_t stamp = 0;
    std::vector<Slot> robotSlots;
    std::vector<Slot> baseSlots;
    std::vector<const krellix::GameRobot*> robotTable;
    std::vector<std::uint32_t> robotConfigs;
    std::vector<const krellix::GameBase*> baseTable;
    std::vector<bool> baseHidden;
    struct ConfigEntry {
        const krellix::RobotConfig* config;
        std::int32_t memorySize;
        std::int32_t messageSize;
    };
    std::vector<ConfigEntry> configTable;
    ConfigEntry lastConfig{nullptr, 0, 0};
    std::uint32_t lastConfigSlot = 0;
    std::unordered_map<const std::int32_t*, std::uint32_t> messageSlots;
    std::vector<const std::int32_t*> messageTable;
    std::vector<std::uint32_t> viewIndexes;
    std::vector<Result> results;
    std::vector<std::int32_t> resultValues;
    std::vector<std::uint8_t> payload;
};

} // namespace robothost
