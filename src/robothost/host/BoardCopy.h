#pragma once

#include "robothost/Wire.h"

#include "krellix/GameMap.h"
#include "krellix/ScriptViewArena.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace krellix {
class BaseConfig;
class GameBase;
class GameCell;
class GameRobot;
class RobotConfig;
class RobotController;
class Team;
} // namespace krellix

namespace robothost {

using EntryFunction = void (*)(krellix::RobotController*);

// The host's copy of what one team's robots see, rebuilt each turn from the
// engine's request with the engine's own classes: the robots and bases in
// view stand in a map of the game's cells, and every call gets the
// engine's ScriptRobotController. A library therefore sees the very objects
// it would see in process, slot for slot. Robots of the team keep their
// memory and outgoing message here from turn to turn.
class BoardCopy {
public:
    BoardCopy();
    ~BoardCopy();
    BoardCopy(const BoardCopy&) = delete;
    BoardCopy& operator=(const BoardCopy&) = delete;

    // Map: the game's cells.
    void setMap(WireReader& in);
    // Turn: runs every call through entry and writes TurnDone to out. An
    // exception escaping a call is left to the caller, with the robot's id
    // in failedRobot.
    void playTurn(WireReader& in, WireWriter& out, EntryFunction entry);

    std::int32_t getFailedRobot() const { return failedRobot; }

private:
    struct RobotCopy {
        std::unique_ptr<krellix::GameRobot> robot;
        std::array<std::int32_t, 7> config{};
        std::uint32_t stamp = 0;
        // The memory and outgoing message as the engine has them, so that it
        // hears only of what a call changed.
        std::vector<std::int32_t> enginesBuffers;
    };
    struct BaseCopy {
        std::unique_ptr<krellix::GameBase> base;
        std::uint32_t stamp = 0;
    };

    krellix::Team* teamOf(std::int32_t id);
    const std::shared_ptr<krellix::RobotConfig>& robotConfig(const std::array<std::int32_t, 7>& values);
    const std::shared_ptr<krellix::BaseConfig>& baseConfig(std::int32_t hitpoints, std::int32_t cooldown);
    RobotCopy& readRobot(WireReader& in, const std::vector<std::array<std::int32_t, 7>>& configs);
    krellix::GameBase* readBase(WireReader& in);
    void place(krellix::GameObject* object, const krellix::Coord& coord);

    template <typename Copy>
    Copy& copyOf(std::vector<Copy>& copies, std::vector<std::int32_t>& present, std::int32_t id);
    template <typename Copy>
    void sweep(std::vector<Copy>& copies, std::vector<std::int32_t>& present, std::vector<std::int32_t>& before);

    std::unique_ptr<krellix::GameMap> map;
    // By id (the engine's ids are small and dense).
    std::vector<std::unique_ptr<krellix::Team>> teams;
    std::map<std::array<std::int32_t, 7>, std::shared_ptr<krellix::RobotConfig>> robotConfigs;
    std::map<std::pair<std::int32_t, std::int32_t>, std::shared_ptr<krellix::BaseConfig>> baseConfigs;
    std::vector<RobotCopy> robots;
    std::vector<BaseCopy> bases;
    // The ids of the copies in use this turn and the turn before.
    std::vector<std::int32_t> robotsPresent;
    std::vector<std::int32_t> robotsBefore;
    std::vector<std::int32_t> basesPresent;
    std::vector<std::int32_t> basesBefore;
    std::uint32_t stamp = 0;
    std::vector<krellix::GameCell*> occupiedCells;
    krellix::ScriptViewArena arena;
    std::int32_t failedRobot = -1;

    // Scratch space reused from turn to turn.
    std::vector<krellix::GameRobot*> robotTable;
    std::vector<RobotCopy*> copyTable;
    std::vector<krellix::GameBase*> baseTable;
    std::shared_ptr<std::vector<std::int32_t>> messageStore;
    std::vector<std::size_t> messageOffsets;
    std::vector<const std::int32_t*> inbox;

    std::vector<std::array<std::int32_t, 7>> configs;
    std::vector<krellix::GameRobot*> called;
};

} // namespace robothost
