/*
 * Tests how a session turns a game description into a world. The statements config, team and rmap
 * are read as words split by whitespace in any layout, and each is logged as it takes effect.
 * Teams take the config records in force when they are declared, and bases are placed on the map
 * from a seed. Most tests use a DescriptionLoader that loads inline text, keeps the log and
 * returns the error message, which is empty on success; others call GameSession::loadWorld on a
 * path or a stream. Bad, invisible or endless input must fail with an exact message, and a failed
 * load keeps the session's earlier world.
 */
#include "krellix/BuiltinScripts.h"
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix/LocalScript.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/ScriptRegistry.h"
#include "krellix/WordReader.h"

#include "support/DescriptionLoader.h"
#include "support/SnapshotLog.h"
#include "support/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using krellix::GameSession;
using krellix::GameWorld;

namespace {

using krellix::test::lines;

const std::string DATA = "tests/data/games/";

using Loader = krellix::test::DescriptionLoader;

// One line for each statement that took effect: the config, the two teams and the map. Placing the
// bases adds no line.
const std::vector<std::string> WORKED_EXAMPLE_LOG = {
    "Loading config tests/data/games/rules.cfg",
    "Adding team Red (bot)",
    "Adding team Blue (smartbot)",
    "Setting map 20x12",
};

// Checks the worked example in full: a 20 by 12 map of 240 cells, two teams in order with ids 0
// and 1, and the values from rules.cfg. The four team bases go to the teams in turn (Red, Blue,
// Red, Blue) and are followed by two neutral ones, all with 20 hitpoints.
void expectWorkedExampleWorld(const GameWorld& world, krellix::ScriptRegistry& scripts)
{
    // The cast yields nullptr unless rmap built a RectangularGameMap; the ASSERT stops there
    // before the map is used.
    const auto* map = dynamic_cast<const krellix::RectangularGameMap*>(world.getMap().get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getWidth(), 20);
    EXPECT_EQ(map->getHeight(), 12);
    EXPECT_EQ(map->getCellCount(), 240);

    ASSERT_EQ(world.getTeams().size(), 2u);
    const krellix::Team* red = world.getTeams()[0];
    const krellix::Team* blue = world.getTeams()[1];
    EXPECT_EQ(red->getId(), 0);
    EXPECT_EQ(red->getName(), "Red");
    // The team holds the very script the registry resolves for that name; pointers are compared,
    // not contents.
    EXPECT_EQ(red->getScript(), scripts.find("bot"));
    EXPECT_EQ(blue->getId(), 1);
    EXPECT_EQ(blue->getName(), "Blue");
    EXPECT_EQ(blue->getScript(), scripts.find("smartbot"));

    // Both teams share the records of the one config line.
    EXPECT_EQ(red->getRobotConfig(), blue->getRobotConfig());
    EXPECT_EQ(red->getBaseConfig(), blue->getBaseConfig());
    // The same config record also serves neutral bases.
    EXPECT_EQ(world.getNeutralBaseConfig(), red->getBaseConfig());
    const krellix::RobotConfig& robot = *red->getRobotConfig();
    EXPECT_EQ(robot.getHitpoints(), 8);
    EXPECT_EQ(robot.getViewDistance(), 5);
    EXPECT_EQ(robot.getShootDistance(), 5);
    EXPECT_EQ(robot.getTransmitDistance(), 10);
    EXPECT_EQ(robot.getWeaponCooldown(), 5);
    EXPECT_EQ(robot.getMemorySize(), 256);
    EXPECT_EQ(robot.getMessageSize(), 64);

    const std::vector<const krellix::Team*> owners = {red, blue, red, blue, nullptr, nullptr};
    ASSERT_EQ(world.getBases().size(), owners.size());
    for (std::size_t i = 0; i < owners.size(); ++i) {
        const krellix::GameBase* base = world.getBases()[i];
        SCOPED_TRACE("base " + std::to_string(i));
        EXPECT_EQ(base->getTeam(), owners[i]);
        EXPECT_EQ(base->getMaxHitpoints(), 20);
        EXPECT_EQ(base->getHitpoints(), 20);
        EXPECT_EQ(base->getMaxCooldown(), 5);
        ASSERT_NE(map->getCell(base->getCoord()), nullptr);
        // Placing a base also puts it into its map cell.
        EXPECT_EQ(map->getCell(base->getCoord())->getObject(), base);
    }
    // Loading places no robots; it only builds the map, teams and bases.
    EXPECT_TRUE(world.getRobots().empty());
}

TEST(GameLoader, WorkedExampleBuildsTheWorldAndWritesFourLinesToStandardOutput)
{
    GameSession session(0);
    // Standard output is captured. If loading throws, the capture is ended before rethrowing, so
    // the output of later tests is not swallowed.
    testing::internal::CaptureStdout();
    std::shared_ptr<GameWorld> world;
    try {
        world = session.loadWorld(DATA + "worked-example.txt");
    } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
    }
    EXPECT_EQ(lines(testing::internal::GetCapturedStdout()), WORKED_EXAMPLE_LOG);
    expectWorkedExampleWorld(*world, session.getScripts());
}

TEST(GameLoader, LayoutOfTheStatementsDoesNotMatter)
{
    // The same worked example, once on a single line and once one word per line, must give the
    // same log and world.
    for (const char* file : {"worked-example-one-line.txt", "worked-example-word-per-line.txt"}) {
        SCOPED_TRACE(file);
        Loader loader;
        const auto world = loader.session.loadWorld(DATA + file);
        EXPECT_EQ(lines(loader.log.str()), WORKED_EXAMPLE_LOG);
        expectWorkedExampleWorld(*world, loader.session.getScripts());
    }
}

TEST(GameLoader, CommentsSkipTheRestOfTheirLineWhereverATagMayStand)
{
    Loader loader;
    const auto world = loader.session.loadWorld(DATA + "comments.txt");
    // "#1" stands where an operand is expected, so it is a team name.
    EXPECT_EQ(lines(loader.log.str()),
              (std::vector<std::string>{"Adding team Red (bot)", "Adding team #1 (smartbot)", "Setting map 12x10"}));
    ASSERT_EQ(world->getTeams().size(), 2u);
    EXPECT_EQ(world->getTeams()[1]->getName(), "#1");
    EXPECT_EQ(world->getBases().size(), 2u);
    EXPECT_EQ(world->getMap()->getCellCount(), 120);
}

TEST(GameLoader, CommentMarkerInPlaceOfAnOperandIsAnOrdinaryWord)
{
    Loader loader;
    // "#" stands where team expects its program, so it is taken as a program name and fails to
    // resolve.
    EXPECT_EQ(loader.errorOf("team Red # bot\nrmap 5 5 0 0"), "Failed to add script #");
}

TEST(GameLoader, TeamTakesTheRecordsCurrentWhenItIsDeclared)
{
    Loader loader;
    // Early is declared before any config and gets the default records (robots 5 hitpoints, bases
    // 10). Late and Later come after rules.cfg and share its records. The config after rmap
    // changes nothing already built.
    const auto world = loader.loadText("team Early bot\n"
                                       "config tests/data/games/rules.cfg\n"
                                       "team Late bot\n"
                                       "team Later smartbot\n"
                                       "rmap 30 20 0 1\n"
                                       "config examples/configs/standard.cfg\n");
    ASSERT_EQ(world->getTeams().size(), 3u);
    const krellix::Team* early = world->getTeams()[0];
    const krellix::Team* late = world->getTeams()[1];
    EXPECT_EQ(early->getRobotConfig()->getHitpoints(), 5);
    EXPECT_EQ(early->getBaseConfig()->getHitpoints(), 10);
    EXPECT_EQ(late->getRobotConfig()->getHitpoints(), 8);
    EXPECT_EQ(late->getBaseConfig()->getHitpoints(), 20);
    EXPECT_EQ(world->getTeams()[2]->getRobotConfig(), late->getRobotConfig());
    EXPECT_EQ(world->getTeams()[2]->getId(), 2);
    // The neutral base keeps the record in force when it was placed.
    ASSERT_EQ(world->getBases().size(), 1u);
    EXPECT_EQ(world->getBases()[0]->getTeam(), nullptr);
    EXPECT_EQ(world->getBases()[0]->getMaxHitpoints(), 20);
    // The world's neutral record now differs from the rules.cfg record Late holds, so the last
    // config line replaced it, while the placed base kept hitpoints 20.
    EXPECT_NE(world->getNeutralBaseConfig(), late->getBaseConfig());
}

TEST(GameLoader, TeamDeclaredAfterTheMapHasNoBase)
{
    Loader loader;
    // rmap asks for 3 team bases, which go in turn to the two teams declared so far: A, B, A. C
    // comes after the map and gets none.
    const auto world = loader.loadText("team A bot team B bot rmap 30 20 3 0 team C bot");
    ASSERT_EQ(world->getBases().size(), 3u);
    EXPECT_EQ(world->getBases()[0]->getTeam()->getName(), "A");
    EXPECT_EQ(world->getBases()[1]->getTeam()->getName(), "B");
    EXPECT_EQ(world->getBases()[2]->getTeam()->getName(), "A");
}

// The clock would place the bases of loads within the same second alike: a
// second seed must place them elsewhere, and the first seed again as before.
TEST(GameLoader, PlacementSeedRepeatsTheBasePositions)
{
    // 6 team bases and 3 neutral bases make the 9 checked below.
    const std::string text = "team A bot team B smartbot rmap 40 30 6 3";
    std::vector<std::vector<krellix::Coord>> placements;
    for (unsigned int seed : {7u, 8u, 7u}) {
        Loader loader;
        loader.session.setPlacementSeed(seed);
        const auto world = loader.loadText(text);
        EXPECT_EQ(world->getPlacementSeed(), seed);
        std::vector<krellix::Coord> coords;
        for (const krellix::GameBase* base : world->getBases())
            coords.push_back(base->getCoord());
        ASSERT_EQ(coords.size(), 9u);
        placements.push_back(coords);
    }
    // Seed 7 twice gives the same bases; seed 8 must differ.
    EXPECT_EQ(placements[0], placements[2]);
    EXPECT_NE(placements[0], placements[1]);
}

struct LoadError {
    const char* name;
    const char* text;
    const char* message;
};

TEST(GameLoader, MalformedDescriptionsFailWithAMessageNamingTheProblem)
{
    // Each text must fail with exactly its message, and "inline" names loaded text in messages.
    // Worked limits: 10000 + 1 bases exceed 10000; 4294967295 twice gives 8589934590, reported
    // whole, so the sum does not wrap at 32 bits; 1000 × 1001 = 1001000 cells exceed 1000000; a 2
    // by 1 map has 2 cells for 3 bases. A control byte is shown escaped with its line, counted
    // from 1 after each newline, and a byte-order mark after the start stays part of its word.
    const LoadError cases[] = {
        {"tag in capitals", "Team Red bot\nrmap 5 5 0 0", "Invalid or unknown tag: Team"},
        {"unknown word", "team Red bot\nhexmap 5 5 0 0", "Invalid or unknown tag: hexmap"},
        {"config without a path", "config", "Incomplete statement: config"},
        {"config file missing", "config tests/data/games/nope.cfg", "Failed to open file tests/data/games/nope.cfg"},
        {"config names a directory", "config tests/data/games", "Failed to open file tests/data/games"},
        {"robot memory too large to build robots with", "config tests/data/games/huge-memory.cfg",
         "Value 2000000000 for key robot_memory_size in line 1 of configuration file "
         "tests/data/games/huge-memory.cfg is out of range (0 to 65536)"},
        {"robot message too large", "config tests/data/games/huge-message.cfg",
         "Value 65537 for key robot_message_size in line 1 of configuration file tests/data/games/huge-message.cfg "
         "is out of range (0 to 65536)"},
        {"team without a program", "team Red", "Incomplete statement: team Red"},
        {"team without anything", "team\n", "Incomplete statement: team"},
        {"two teams of one name", "team Red bot\nteam Red smartbot\nrmap 5 5 2 0", "Duplicate team name: Red"},
        {"a control character in a name", "team Red\x1b[31m bot",
         "Control character \\x1b in line 1 of game file inline"},
        {"a bell in a tag", "\n\nteam\a Red bot", "Control character \\x07 in line 3 of game file inline"},
        {"a byte-order mark not at the start", "team Red bot \xEF\xBB\xBFrmap 5 5 0 0",
         "Invalid or unknown tag: \xEF\xBB\xBFrmap"},
        {"program of no known kind", "team Red robot.txt", "Failed to add script robot.txt"},
        {"rmap missing an operand", "rmap 20 12 4", "Incomplete statement: rmap 20 12 4"},
        {"rmap operand not a number", "rmap 20 x 1 1", "Invalid operand of rmap: x"},
        {"rmap operand negative", "rmap 20 -1 0 0", "Invalid operand of rmap: -1"},
        {"rmap operand with a fraction", "rmap 20.5 10 0 0", "Invalid operand of rmap: 20.5"},
        {"rmap operand beyond 32 bits", "rmap 4294967296 1 0 0", "Invalid operand of rmap: 4294967296"},
        {"map without width", "rmap 0 10 0 0", "Map too small: 0x10 (at least 1 on a side)"},
        {"map without height", "rmap 10 0 0 0", "Map too small: 10x0 (at least 1 on a side)"},
        {"huge map", "rmap 4000000000 4000000000 0 0",
         "Map too large: 4000000000x4000000000 (at most 1000000 cells and 10000 on a side)"},
        {"side too long", "rmap 10001 1 0 0", "Map too large: 10001x1 (at most 1000000 cells and 10000 on a side)"},
        {"too many cells", "rmap 1000 1001 0 0",
         "Map too large: 1000x1001 (at most 1000000 cells and 10000 on a side)"},
        {"too many bases", "team A bot rmap 500 500 10000 1", "Too many bases: 10001 (at most 10000)"},
        {"bases counts overflowing together", "team A bot rmap 500 500 4294967295 4294967295",
         "Too many bases: 8589934590 (at most 10000)"},
        {"team bases without a team", "rmap 10 10 2 0", "Can't place team bases without a team"},
        {"more bases than cells", "team A bot rmap 2 1 1 2", "Can't find free cell"},
        {"second map", "rmap 10 10 0 0\nrmap 12 12 0 0", "Duplicate statement: rmap"},
        {"no map", "team Red bot\n", "Missing map statement (rmap, smap or map) in game file inline"},
        {"only comments", "# nothing\n% here\n", "Missing map statement (rmap, smap or map) in game file inline"},
        {"empty", "", "Missing map statement (rmap, smap or map) in game file inline"},
    };
    // A fresh loader for each case, so no case sees another's teams, scripts or log.
    for (const LoadError& c : cases) {
        Loader loader;
        EXPECT_EQ(loader.errorOf(c.text), c.message) << c.name;
    }
}

// Bytes that no text editor shows, and words without end.
TEST(GameLoader, InvisibleAndUnboundedInputIsRefusedWithItsLine)
{
    // A string of one NUL is built with a count, because a string literal would end at the NUL.
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"a NUL byte in a name", "team Red bot\nteam Bl" + nul + "ue bot", "NUL byte in line 2 of game file inline"},
        {"a NUL byte between words", "team Red bot\n\nrmap 5 5 0 0 " + nul, "NUL byte in line 3 of game file inline"},
        {"a NUL byte in a comment", "# a" + nul + "\nrmap 5 5 0 0", "NUL byte in line 1 of game file inline"},
    };
    for (const auto& c : cases) {
        Loader loader;
        EXPECT_EQ(loader.errorOf(c.text), c.message) << c.name;
    }

    Loader loader;
    // A word of exactly MAX_WORD_LENGTH bytes (4096, as the message says) loads; one more byte is
    // refused.
    const std::string longest(krellix::WordReader::MAX_WORD_LENGTH, 'n');
    EXPECT_EQ(loader.errorOf("team " + longest + " bot rmap 5 5 1 0"), "");
    EXPECT_EQ(loader.errorOf("team " + longest + "n bot rmap 5 5 1 0"),
              "Word longer than 4096 bytes in line 1 of game file inline");
}

// A stream that never ends: one letter, forever.
class EndlessText : public std::streambuf {
public:
    // The block is filled once. underflow points the get area at the same block every time and
    // never reports end of file, so the stream never ends.
    explicit EndlessText(char letter) { std::fill(std::begin(block), std::end(block), letter); }

protected:
    int_type underflow() override
    {
        setg(block, block, block + sizeof block);
        return traits_type::to_int_type(block[0]);
    }

private:
    char block[4096];
};

// The loader reads as it goes: neither a gigabyte of NUL bytes nor a word
// without end is read whole before it is refused.
TEST(GameLoader, HugeInputIsRefusedAtOnce)
{
    EndlessText letters('x');
    std::istream endless(&letters);
    Loader loader;
    try {
        // The stream overload takes the name used in messages.
        loader.session.loadWorld(endless, "endless");
        ADD_FAILURE() << "an endless word loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Word longer than 4096 bytes in line 1 of game file endless");
    }

    // resize_file extends the empty file with zero bytes to 1 GiB (1 << 30 = 1073741824 bytes).
    const std::string path = krellix::test::writeTemporaryFile("gigabyte-of-nul.txt", "");
    std::filesystem::resize_file(path, 1u << 30);
    const auto start = std::chrono::steady_clock::now();
    try {
        loader.session.loadWorld(path);
        ADD_FAILURE() << "a file of NUL bytes loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "NUL byte in line 1 of game file " + path);
    }
    // Finishing in under 2 seconds shows the loader stops at the first NUL instead of reading the
    // whole file.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    std::filesystem::remove(path);
}

TEST(GameLoader, AByteOrderMarkAtTheStartIsSkipped)
{
    Loader loader;
    // The literal is split because 'c' is a hex digit: written together, the \xBF escape would
    // swallow the letters that follow. Hitpoints of 8 show that rules.cfg was applied after the
    // mark.
    const auto world = loader.loadText("\xEF\xBB\xBF"
                                       "config tests/data/games/rules.cfg\nteam Red bot\nrmap 5 5 1 0");
    EXPECT_EQ(lines(loader.log.str()), (std::vector<std::string>{"Loading config tests/data/games/rules.cfg",
                                                                 "Adding team Red (bot)", "Setting map 5x5"}));
    EXPECT_EQ(world->getTeams()[0]->getRobotConfig()->getHitpoints(), 8);
}

TEST(GameLoader, ConfigurationErrorsNameTheKeyAndTheFile)
{
    const std::string path = krellix::test::writeTemporaryFile("misspelled.cfg", "robot_hitpoint 8\n");
    Loader loader;
    EXPECT_EQ(loader.errorOf("config " + path + "\nteam Red bot rmap 5 5 1 0"),
              "Unknown key robot_hitpoint in line 1 of configuration file " + path);
    // A failing config logs nothing: "Loading config" appears only once the file has been read.
    EXPECT_TRUE(loader.log.str().empty());
}

// Every game description shipped with the project still loads, each
// statement logged; the one meant to be broken fails as it always did.
TEST(GameLoader, EverySampleDescriptionLoads)
{
    int files = 0;
    for (const char* directory : {"examples/games", "tests/data/games", "tests/krellix2d/data"}) {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(directory)) {
            if (entry.path().extension() != ".txt")
                continue;
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            ++files;
            Loader loader;
            // The native sample robot is built elsewhere; what matters here is the text.
            loader.session.getScripts().add("build/examples/robots/libsniper.so",
                                            std::make_shared<krellix::LocalScript>(&krellix::bot));
            // broken.txt is the one description expected to fail.
            if (path == "tests/krellix2d/data/broken.txt") {
                EXPECT_THROW(loader.session.loadWorld(path), std::runtime_error);
                continue;
            }
            const auto world = loader.session.loadWorld(path);
            const std::vector<std::string> log = lines(loader.log.str());
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back().rfind("Setting map ", 0), 0u) << log.back();
            // Every team logs one line, the map logs one and every config logs one, so the log
            // holds nothing else and nothing twice. The last line must be the map.
            EXPECT_EQ(log.size(),
                      world->getTeams().size() + 1 +
                          static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const auto& line) {
                              return line.rfind("Loading config ", 0) == 0;
                          })));
        }
    }
    EXPECT_GE(files, 10);
}

TEST(GameLoader, StatementsBeforeAFailureAreLoggedAndNothingAfterIt)
{
    Loader loader;
    EXPECT_EQ(loader.errorOf("team Red bot\nconfig missing.cfg\nteam Blue bot\nrmap 5 5 0 0"),
              "Failed to open file missing.cfg");
    // The team before the failing config is logged; the config and everything after it are not.
    EXPECT_EQ(lines(loader.log.str()), std::vector<std::string>{"Adding team Red (bot)"});
}

TEST(GameLoader, GameFileThatCannotBeOpened)
{
    GameSession session(0);
    // A missing file, a directory and /dev/zero must each fail with the same message.
    for (const std::string& path : {DATA + "no-such-game.txt", DATA, std::string("/dev/zero")}) {
        try {
            session.loadWorld(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Failed to open game file " + path);
        }
    }
}

TEST(GameLoader, WithoutProgramFilesOnlyRegisteredProgramsResolve)
{
    Loader loader;
    // With program files refused, script and library paths fail to resolve, and a failed path is
    // not added to the registry. A built-in name such as smartbot still resolves.
    loader.session.setProgramFilesAllowed(false);
    EXPECT_EQ(loader.errorOf("team A examples/robots/smartbot.as rmap 5 5 0 0"),
              "Failed to add script examples/robots/smartbot.as");
    EXPECT_EQ(loader.errorOf("team A build/examples/robots/libsniper.so rmap 5 5 0 0"),
              "Failed to add script build/examples/robots/libsniper.so");
    EXPECT_FALSE(loader.session.getScripts().contains("examples/robots/smartbot.as"));
    EXPECT_EQ(loader.errorOf("team A smartbot rmap 5 5 0 0"), "");
}

TEST(GameLoader, TeamsNamingTheSameScriptFileShareOneProgram)
{
    Loader loader;
    const auto world = loader.loadText("team A examples/robots/smartbot.as\n"
                                       "team B examples/robots/smartbot.as\n"
                                       "rmap 10 10 2 0");
    ASSERT_EQ(world->getTeams().size(), 2u);
    EXPECT_NE(world->getTeams()[0]->getScript(), nullptr);
    // Both teams name one file, so they get the same non-null script and it is loaded once into
    // the registry.
    EXPECT_EQ(world->getTeams()[0]->getScript(), world->getTeams()[1]->getScript());
    EXPECT_EQ(world->getTeams()[0]->getScript(), loader.session.getScripts().find("examples/robots/smartbot.as"));
}

TEST(GameLoader, FailedLoadKeepsTheSessionsWorld)
{
    Loader loader;
    // load sets the session's world; the failed load below must leave that same pointer in place.
    loader.session.load(DATA + "worked-example.txt");
    const std::shared_ptr<GameWorld> before = loader.session.getWorld();
    ASSERT_NE(before, nullptr);
    EXPECT_THROW(loader.session.load(DATA + "no-such-game.txt"), std::runtime_error);
    EXPECT_EQ(loader.session.getWorld(), before);
}

TEST(GameLoader, LargestAcceptedSideLoads)
{
    Loader loader;
    // 10000 is the largest side allowed, and 10000 cells stay within the cell limit. Neutral bases
    // need no team.
    const auto world = loader.loadText("rmap 10000 1 0 3");
    EXPECT_EQ(world->getMap()->getCellCount(), 10000);
    EXPECT_EQ(world->getBases().size(), 3u);
}

} // namespace
