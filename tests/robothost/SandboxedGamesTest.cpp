// A native library plays the same game in the sandbox as in process: the same
// seeded games are played both ways and every snapshot is compared, and a
// library that calls every slot by number gets the same answers through the
// robot host as from the engine's own objects.

#include "krellix/DLLScript.h"
#include "krellix/GameWorld.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/ScriptMessage.h"
#include "krellix/TurnResolver.h"
#include "robothost/SandboxedLibrary.h"

#include "support/SnapshotLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using krellix::Coord;
using krellix::GameRobot;
using krellix::GameWorld;
using krellix::test::PlayedGame;
using krellix::test::playGame;

// Plays each seeded game twice through playGame, once with libraries in process and once through
// the sandbox with long deadlines. The start snapshot, every turn snapshot and the winner must
// match, and the sandboxed game must have no forfeits. The second test builds two identical
// SlotBoards, one whose teams use a DLLScript and one a SandboxedLibrary of the slot tour. It
// plays four turns on each with its own TurnResolver and compares every robot's state, memory and
// own message after each turn. ROBOTS is a directory prefix that the battle texts join to library
// file names.
const std::string ROBOTS = std::string(KRELLIX_BINARY_DIR) + "/examples/robots/";
const std::string SLOT_TOUR = std::string(KRELLIX_BINARY_DIR) + "/tests/data/robots/libslot_tour.so";

// Generous deadlines: these games are about what the library decides, not
// about how fast a loaded machine lets it.
krellix::NativeLibrarySettings patient()
{
    krellix::NativeLibrarySettings settings;
    settings.turnDeadlineMs = 60000;
    settings.loadDeadlineMs = 60000;
    return settings;
}

// The reference settings: default values with inProcess set, against which the sandboxed games are
// compared.
krellix::NativeLibrarySettings inProcess()
{
    krellix::NativeLibrarySettings settings;
    settings.inProcess = true;
    return settings;
}

// description is the full game file text; each seed yields one in-process and one sandboxed game,
// both capped at maxTurns.
struct Battle {
    const char* name;
    std::string description;
    std::vector<unsigned int> seeds;
    int maxTurns;
};

TEST(SandboxedGames, PlayExactlyTheGamesPlayedInProcess)
{
    const Battle battles[] = {
        {"sniper, probe and bot",
         "config examples/configs/standard.cfg\n"
         "team Sniper " +
             ROBOTS +
             "libsniper.so\n"
             "team Probe " +
             ROBOTS +
             "libprobe_east.so\n"
             "team Bot bot\n"
             "rmap 24 16 3 1\n",
         {1, 2, 3},
         300},
        {"slot tour against smartbot, with messages",
         "config examples/configs/script-vs-native.cfg\n"
         "team Tour " +
             SLOT_TOUR +
             "\n"
             "team Smart smartbot\n"
             "rmap 20 14 4 2\n",
         {7, 8},
         250},
        {"two snipers and a tour share libraries",
         "config examples/configs/battle.cfg\n"
         "team West " +
             ROBOTS +
             "libsniper.so\n"
             "team East " +
             ROBOTS +
             "libsniper.so\n"
             "team Tour " +
             SLOT_TOUR +
             "\n"
             "rmap 28 18 6 3\n",
         {11},
         250},
        {"sniper against smartbot on islands: the host's board has holes",
         "config examples/configs/standard.cfg\n"
         "team Sniper " +
             ROBOTS +
             "libsniper.so\n"
             "team Smart smartbot\n"
             "map examples/maps/islands.map\n",
         {5},
         300},
    };
    for (const Battle& battle : battles) {
        const std::string path = krellix::test::writeTemporaryFile("sandboxed-games.txt", battle.description);
        for (unsigned int seed : battle.seeds) {
            SCOPED_TRACE(std::string(battle.name) + ", seed " + std::to_string(seed));
            // Both runs take the same path, seed and cap, so any difference comes from how the
            // library was run.
            const PlayedGame trusted = playGame(path, seed, battle.maxTurns, inProcess());
            const PlayedGame sandboxed = playGame(path, seed, battle.maxTurns, patient());

            EXPECT_EQ(sandboxed.init, trusted.init);
            // Fatal so the loop below never indexes past the sandboxed frames; the per-frame
            // ASSERT stops at the first differing snapshot.
            ASSERT_EQ(sandboxed.frames.size(), trusted.frames.size());
            for (std::size_t i = 0; i < trusted.frames.size(); ++i)
                ASSERT_EQ(sandboxed.frames[i], trusted.frames[i]) << "turn snapshot " << i;
            // The streamed message is built only when the check fails, so front() is reached only
            // when there is a forfeit.
            EXPECT_TRUE(sandboxed.result.forfeits.empty()) << sandboxed.result.forfeits.front().describe();
            EXPECT_EQ(sandboxed.result.winnerId, trusted.result.winnerId);

            // A real battle: every team built robots, they moved, shot and told their texts.
            std::set<std::int32_t> teams;
            bool shots = false;
            bool texts = false;
            for (const krellix::GameState& frame : trusted.frames)
                for (const krellix::RobotState& robot : frame.getRobots()) {
                    teams.insert(robot.teamId);
                    shots = shots || robot.shooting;
                    texts = texts || !robot.debugText.empty();
                }
            // Equal counts mean every team in the start snapshot had a robot in at least one
            // frame.
            EXPECT_EQ(teams.size(), trusted.init.teams.size());
            EXPECT_TRUE(shots);
            EXPECT_TRUE(texts);
            EXPECT_GE(trusted.frames.size(), 30u);
        }
    }
}

// Robots that see nothing, robots that see much, bases of three kinds and
// messages waiting in inboxes: the slot tour's robots answer every slot in
// memory, and a turn through the host leaves every robot as the turn in
// process does.
class SlotBoard {
public:
    // Builds a 12 by 8 world with three teams. Seeing and Blind run the given tour, and Idle has
    // no script. The teams get view, shoot and transmit distances of 5, 3, 6 and 0, 2, 1 and 2, 1,
    // 1, and the same cooldown, hitpoints, memory and message sizes. It adds a Seeing base, a
    // neutral base and an Idle base, then three, two and two robots. Each robot sends a message of
    // 3 + id % 3 values to every other robot of its team. The values are numbered on from the
    // previous robot's, so a robot with id 4 sends 4 values and no two messages are alike.
    explicit SlotBoard(krellix::Script* tour)
    {
        world.setMap(std::make_shared<krellix::RectangularGameMap>(12, 8));
        krellix::Team* seeing = world.addTeam("Seeing", tour);
        krellix::Team* blind = world.addTeam("Blind", tour);
        krellix::Team* idle = world.addTeam("Idle", nullptr);
        auto strength = [](int view, int shoot, int transmit) {
            auto config = std::make_shared<krellix::RobotConfig>();
            config->setViewDistance(view);
            config->setShootDistance(shoot);
            config->setTransmitDistance(transmit);
            config->setWeaponCooldown(3);
            config->setHitpoints(4);
            config->setMemorySize(2048);
            config->setMessageSize(8);
            return config;
        };
        seeing->setRobotConfig(strength(5, 3, 6));
        blind->setRobotConfig(strength(0, 2, 1));
        idle->setRobotConfig(strength(2, 1, 1));
        world.addBase(seeing, Coord(3, 3));
        world.addBase(nullptr, Coord(6, 2));
        world.addBase(idle, Coord(8, 5));
        for (const Coord& at : {Coord(2, 3), Coord(4, 4), Coord(5, 1)})
            world.addRobot(seeing, at);
        // Next to the neutral base, and to a base of the idle team.
        for (const Coord& at : {Coord(7, 2), Coord(8, 4)})
            world.addRobot(blind, at);
        for (const Coord& at : {Coord(6, 3), Coord(3, 5)})
            world.addRobot(idle, at);
        int value = 1;
        for (GameRobot* robot : world.getRobots()) {
            krellix::ScriptMessage message(3 + robot->getId() % 3);
            for (int i = 0; i < message.getSize(); ++i)
                message.write(i, value++);
            for (GameRobot* receiver : world.getRobots())
                if (receiver != robot && receiver->getTeam() == robot->getTeam())
                    receiver->receiveMessage(message);
        }
    }

    // Public so the tests can hand it to a TurnResolver and read its robots.
    GameWorld world;
};

// id is compared too, so robots read in a different order show up as a mismatch rather than a
// silent swap.
struct RobotRecord {
    std::int32_t id;
    krellix::RobotState state;
    std::vector<int> memory;
    std::vector<int> message;

    bool operator==(const RobotRecord& other) const
    {
        return id == other.id && state == other.state && memory == other.memory && message == other.message;
    }
};

// Reads memory and own message slot by slot in getRobots order. The test compares two boards by
// index, which works because SlotBoard adds robots in the same order on both.
std::vector<RobotRecord> recordRobots(const GameWorld& world)
{
    std::vector<RobotRecord> records;
    for (const GameRobot* robot : world.getRobots()) {
        RobotRecord record{robot->getId(), krellix::RobotState(*robot), {}, {}};
        for (int i = 0; i < robot->getMemory()->getSize(); ++i)
            record.memory.push_back(robot->getMemory()->read(i));
        for (int i = 0; i < robot->getOwnMessage()->getSize(); ++i)
            record.message.push_back(robot->getOwnMessage()->read(i));
        records.push_back(record);
    }
    return records;
}

TEST(SandboxedGames, EverySlotAnswersThroughTheHostAsInProcess)
{
    krellix::DLLScript trusted(SLOT_TOUR, "execute");
    robothost::SandboxedLibrary sandboxed(SLOT_TOUR, "execute", patient());
    ASSERT_TRUE(trusted.isValid());
    ASSERT_TRUE(sandboxed.isValid());
    // An empty load failure shows the host loaded the library, not only that the object was built.
    ASSERT_EQ(sandboxed.getLoadFailure(), "");

    SlotBoard inProcessBoard(&trusted);
    SlotBoard sandboxBoard(&sandboxed);
    krellix::TurnResolver inProcessTurns(&inProcessBoard.world);
    krellix::TurnResolver sandboxTurns(&sandboxBoard.world);
    // Records are taken after playTurn and before endTurn on both boards, so each turn's decisions
    // are compared before the next turn starts.
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        inProcessTurns.playTurn();
        sandboxTurns.playTurn();
        const std::vector<RobotRecord> expected = recordRobots(inProcessBoard.world);
        const std::vector<RobotRecord> actual = recordRobots(sandboxBoard.world);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(actual[i] == expected[i]) << "robot " << expected[i].id << ": " << actual[i].state.debugText
                                                  << " instead of " << expected[i].state.debugText;
        EXPECT_TRUE(sandboxBoard.world.getForfeits().empty());
        // The tour ran for every robot of the two teams, once a turn.
        for (const RobotRecord& record : expected) {
            // Team id 2 is Idle, the third team added, which has no script and so is skipped.
            if (record.state.teamId == 2)
                continue;
            // The tour counts its turns in memory slot 0, so after turn 0 it holds 1 and after
            // turn 3 it holds 4.
            EXPECT_EQ(record.memory[0], turn + 1) << "robot " << record.id;
            // rfind at position 0 is a prefix test on the debug text.
            EXPECT_EQ(record.state.debugText.rfind("tour ", 0), 0u) << "robot " << record.id;
        }
        inProcessTurns.endTurn();
        sandboxTurns.endTurn();
    }
}

} // namespace
