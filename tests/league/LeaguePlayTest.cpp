// Leagues played for real: whole and in shards, from both sides, with
// programs that do not load, and stopped.

#include "league/League.h"
#include "league/LeagueDocument.h"
#include "league/LeagueMerge.h"

#include "krellix/GameBase.h"
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix/Team.h"

#include "support/SnapshotLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

using league::GameRecord;
using league::League;
using league::LeagueDefinition;
using league::LeagueMap;
using league::LeagueResults;
using league::Shard;

namespace {

// Three programs, two maps and two seeds, prepared as a real run would be. The game count is 3
// pairings × 2 maps × 2 seeds × 2 sides = 24. The first seed is the top of the 32-bit range, so
// the second seed wraps to 0.
LeagueDefinition smallLeague()
{
    LeagueDefinition requested;
    requested.programs = {"bot", "smartbot", "examples/robots/patrol.as"};
    requested.maps = {LeagueMap::parse("12x10"), LeagueMap::parse("14x10:2:2")};
    requested.configFile = "examples/configs/standard.cfg";
    requested.seedsPerPairing = 2;
    requested.firstSeed = 4294967295u;
    requested.maxTurns = 300;
    return League::prepare(requested);
}

// Serialises results so that whole and merged leagues can be compared as text.
std::string json(const LeagueResults& results)
{
    std::ostringstream out;
    league::LeagueDocument::write(out, results);
    return out.str();
}

// Plays the league once whole, then as three shards of 8 games each. Every shard goes through a
// document, and the merge must equal the whole run game for game. Outcomes must therefore depend
// only on the schedule, not on how the games were split or run.
TEST(League, ShardsPlayedApartMergeToExactlyTheWholeLeague)
{
    const LeagueDefinition definition = smallLeague();
    ASSERT_EQ(definition.getGameCount(), 24u);
    League whole(definition, std::nullopt, 2);
    const LeagueResults played = whole.run();
    ASSERT_EQ(played.games.size(), 24u);
    // Every game must finish with a result. A failure prints the game's index and error text.
    for (const GameRecord& game : played.games)
        EXPECT_TRUE(game.isDecided()) << "game " << game.index << ": " << game.error;

    std::vector<league::NamedResults> parts;
    for (std::uint32_t index = 0; index < 3; ++index) {
        League shard(definition, Shard{index, 3}, 1);
        EXPECT_EQ(shard.getGameCount(), 8u);
        // The shard's results are written out and read back before merging, as separate runs would
        // hand them over.
        std::istringstream document(json(shard.run()));
        parts.push_back({"shard " + std::to_string(index), league::LeagueDocument::read(document, "shard")});
    }
    const LeagueResults merged = league::mergeShards(parts);
    EXPECT_EQ(merged.games, played.games);
    EXPECT_EQ(json(merged), json(played));
}

TEST(League, BothSidesPlayTheSameFieldWithTheTeamsExchanged)
{
    const LeagueDefinition definition = smallLeague();
    const auto names = definition.teamNames();
    // In each pairing the games are ordered by map, then seed, then side. Index 6 is therefore the
    // second map and second seed from the first side, and index 7 is the same from the other side.
    const league::LeagueSchedule schedule = definition.schedule();
    // Games 6 and 7: bot and smartbot on 14x10:2:2 with the second seed.
    const league::ScheduledGame one = schedule.game(6);
    const league::ScheduledGame other = schedule.game(7);
    ASSERT_EQ(one.seed, other.seed);
    ASSERT_EQ(one.map, other.map);
    // Loads a game's world just as the game itself would, without playing it. It uses a session
    // with no log, the scheduled placement seed and the definition's description of the game. It
    // maps each base's coordinates to its owner's program name, or to "neutral".
    const auto bases = [&](const league::ScheduledGame& game) {
        krellix::GameSession session(0);
        session.setLog(nullptr);
        session.setPlacementSeed(game.seed);
        std::istringstream description(definition.describe(game, names));
        const auto world = session.loadWorld(description, "game");
        std::map<std::pair<int, int>, std::string> owners;
        for (const krellix::GameBase* base : world->getBases())
            owners[{base->getCoord().getX(), base->getCoord().getY()}] =
                base->getTeam() ? base->getTeam()->getProgramName() : "neutral";
        return owners;
    };
    const auto first = bases(one);
    const auto second = bases(other);
    // The map has four bases, and the loop below finds that two of them belong to teams.
    ASSERT_EQ(first.size(), 4u);
    int teamBases = 0;
    for (const auto& [where, owner] : first) {
        ASSERT_EQ(second.count(where), 1u);
        if (owner == "neutral") {
            EXPECT_EQ(second.at(where), "neutral");
            continue;
        }
        ++teamBases;
        // Every team base must pass to the other program while neutral bases stay neutral. Both
        // games then play the same field with the teams exchanged.
        EXPECT_EQ(second.at(where), owner == "bot" ? "smartbot" : "bot");
    }
    EXPECT_EQ(teamBases, 2);
}

// Programs that fail to build or load are removed. The rest keep their given order, and each
// excluded program is listed with its error, in the order given. The fingerprint is 16 characters.
TEST(League, ProgramsThatDoNotLoadAreLeftOutWithTheirCause)
{
    LeagueDefinition requested;
    requested.programs = {"bot", "tests/data/scripts/syntax_error.as", "smartbot", "no/such/robot.so",
                          "examples/robots/patrol.as"};
    requested.maps = {LeagueMap::parse("12x10")};
    const LeagueDefinition prepared = League::prepare(requested);
    EXPECT_EQ(prepared.programs, (std::vector<std::string>{"bot", "smartbot", "examples/robots/patrol.as"}));
    ASSERT_EQ(prepared.excluded.size(), 2u);
    EXPECT_EQ(prepared.excluded[0].program, "tests/data/scripts/syntax_error.as");
    EXPECT_EQ(prepared.excluded[0].error, "Failed to build module for tests/data/scripts/syntax_error.as");
    EXPECT_EQ(prepared.excluded[1].program, "no/such/robot.so");
    EXPECT_EQ(prepared.excluded[1].error, "Not valid script no/such/robot.so");
    EXPECT_EQ(prepared.fingerprint.size(), 16u);
    // Three remaining programs make 3 pairings; played from both sides on one map, that gives 6
    // games.
    EXPECT_EQ(prepared.getGameCount(), 6u);
}

TEST(League, WhatNoLeagueCanBePlayedWithIsRefused)
{
    // The drawing places a base for team 3 when only two teams exist; the expected message names
    // its line and column.
    const std::string thirdSideMap = krellix::test::writeTemporaryFile("league-three.map", "1 . . 2\n . 3 .\n");
    const struct {
        const char* name;
        std::vector<std::string> programs;
        std::string config;
        std::vector<LeagueMap> maps;
        std::string message;
    } rows[] = {
        {"a missing configuration",
         {"bot", "smartbot"},
         "no/such.cfg",
         {LeagueMap::parse("12x10")},
         "Failed to open file no/such.cfg"},
        {"a map too large",
         {"bot", "smartbot"},
         "",
         {LeagueMap::parse("20000x10")},
         "Map 20000x10:2:0: Map too large: 20000x10 (at most 1000000 cells and 10000 on a side)"},
        {"more bases than cells",
         {"bot", "smartbot"},
         "",
         {LeagueMap::parse("2x2:4:1")},
         "Map 2x2:4:1: Can't find free cell"},
        {"a drawn map that is not there",
         {"bot", "smartbot"},
         "",
         {LeagueMap::parse("12x10"), LeagueMap::parse("maps/arena.map")},
         "Map maps/arena.map: Failed to open map file maps/arena.map"},
        {"a drawn map with a base of a third side",
         {"bot", "smartbot"},
         "",
         {LeagueMap::parse(thirdSideMap)},
         "Map " + thirdSideMap + ": Base of team 3 at line 2, column 4 of " + thirdSideMap +
             ": only teams 1 to 2 are declared before the map"},
        {"one program that loads",
         {"bot", "missing.as"},
         "",
         {LeagueMap::parse("12x10")},
         "A league needs at least two programs that load; 1 of 2 did"},
        {"no map", {"bot", "smartbot"}, "", {}, "A league needs at least one map"},
        {"a program twice", {"bot", "smartbot", "bot"}, "", {LeagueMap::parse("12x10")}, "Program bot is given twice"},
        {"a program of two words",
         {"bot", "my robot.as"},
         "",
         {LeagueMap::parse("12x10")},
         "A program must be one word without white space: 'my robot.as'"},
    };
    // Each row is a fresh definition with just programs, configuration and maps set. prepare must
    // throw, and its message must match exactly.
    for (const auto& row : rows) {
        LeagueDefinition requested;
        requested.programs = row.programs;
        requested.configFile = row.config;
        requested.maps = row.maps;
        try {
            League::prepare(requested);
            ADD_FAILURE() << row.name << ": accepted";
        } catch (const std::exception& error) {
            // what() returns a const char*, and the comparison goes through std::string's
            // operator==, so text is compared rather than pointers.
            EXPECT_EQ(error.what(), row.message) << row.name;
        }
    }
}

// A drawn map is played like a size: every pairing on it from both sides, the
// bases where the drawing puts them, the first side on the bases of team 1.
TEST(League, ADrawnMapIsPlayedFromBothSides)
{
    LeagueDefinition requested;
    requested.programs = {"bot", "smartbot"};
    requested.maps = {LeagueMap::parse("examples/maps/chokepoints.map")};
    requested.seedsPerPairing = 1;
    requested.firstSeed = 8;
    requested.maxTurns = 300;
    const LeagueDefinition definition = League::prepare(requested);
    // Game 1 is the second side of the only pairing. Its description must name the drawn map file
    // rather than a size.
    const league::ScheduledGame game = definition.schedule().game(1);
    EXPECT_NE(definition.describe(game, definition.teamNames()).find("map examples/maps/chokepoints.map\n"),
              std::string::npos);

    // Two programs and one seed give exactly two games, one from each side. Each must be decided
    // after at least one turn.
    const LeagueResults played = League(definition, std::nullopt, 2).run();
    ASSERT_EQ(played.games.size(), 2u);
    for (const GameRecord& game : played.games) {
        EXPECT_TRUE(game.isDecided()) << "game " << game.index << ": " << game.error;
        EXPECT_GT(game.turns, 0);
    }
}

TEST(League, TheFingerprintFollowsTheContentsOfTheFilesItNames)
{
    const std::string script = krellix::test::writeTemporaryFile("league-fingerprint.as", "// first\n");
    LeagueDefinition definition;
    definition.programs = {"bot", script};
    definition.maps = {LeagueMap::parse("12x10")};
    // Fingerprinting twice with nothing changed must give the same value.
    const std::string before = League::fingerprintOf(definition);
    EXPECT_EQ(League::fingerprintOf(definition), before);
    // The temporary stream rewrites the script and closes at the end of the statement, before the
    // next fingerprint reads the file.
    std::ofstream(script) << "// second\n";
    const std::string edited = League::fingerprintOf(definition);
    EXPECT_NE(edited, before);
    // A definition field alone also changes the fingerprint, so it covers settings as well as file
    // contents.
    definition.firstSeed = 1;
    EXPECT_NE(League::fingerprintOf(definition), edited);
}

// Two programs on one map with five seeds make 10 games. The run goes on in a second thread until
// requestStop.
TEST(League, StopEndsTheGamesInProgressAndTheResultsSaySo)
{
    LeagueDefinition requested;
    requested.programs = {"bot", "smartbot"};
    // Large and without a turn limit: no game ends before the stop.
    requested.maps = {LeagueMap::parse("200x200:2:0")};
    requested.seedsPerPairing = 5;
    requested.maxTurns = 0;
    League played(League::prepare(requested), std::nullopt, 2);
    LeagueResults results;
    // results is written only by the runner thread and read only after join, which orders the
    // write before the reads.
    std::thread runner([&] { results = played.run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    played.requestStop();
    runner.join();
    EXPECT_TRUE(results.interrupted);
    ASSERT_EQ(results.games.size(), 10u);
    int stopped = 0;
    for (const GameRecord& game : results.games) {
        EXPECT_TRUE(game.outcome == GameRecord::Outcome::Stopped || game.outcome == GameRecord::Outcome::NotPlayed);
        stopped += game.outcome == GameRecord::Outcome::Stopped;
    }
    // No game may have finished. At most two games may be stopped part way; the rest must be
    // unplayed.
    EXPECT_LE(stopped, 2);
}

} // namespace

TEST(League, ALibraryThatForfeitsLosesEveryGameAndSaysWhy)
{
    // The library is built into the binary tree beside the tests; as its games show, it crashes
    // with a segmentation fault.
    const std::string crasher = std::string(KRELLIX_BINARY_DIR) + "/tests/data/robots/libhostile_null_dereference.so";
    LeagueDefinition requested;
    requested.programs = {"bot", crasher};
    requested.maps = {LeagueMap::parse("12x10")};
    requested.configFile = "examples/configs/standard.cfg";
    requested.seedsPerPairing = 2;
    requested.firstSeed = 5;
    requested.maxTurns = 60;
    const LeagueDefinition definition = League::prepare(requested);
    // The library loads, so prepare keeps it; the crash comes only once a game is played.
    ASSERT_EQ(definition.programs.size(), 2u);

    const LeagueResults results = League(definition, std::nullopt, 2).run();
    ASSERT_EQ(results.games.size(), 4u);
    const league::LeagueSchedule schedule = definition.schedule();
    for (const GameRecord& game : results.games) {
        ASSERT_EQ(game.outcome, GameRecord::Outcome::Won) << "game " << game.index << ": " << game.error;
        const league::ScheduledGame scheduled = schedule.game(game.index);
        // winnerSide 0 means the scheduled first program and 1 the second; this turns the side
        // back into an index in programs.
        const std::size_t winner = game.winnerSide == 0 ? scheduled.first : scheduled.second;
        EXPECT_EQ(definition.programs[winner], "bot") << "game " << game.index;
        // The error starts with the team name, the library path and the turn of the forfeit, and
        // it names the signal that ended the library.
        EXPECT_EQ(game.error.rfind("Team libhostile_null_dereference (" + crasher + ") forfeited in turn ", 0), 0u)
            << game.error;
        EXPECT_NE(game.error.find(": its library crashed (segmentation fault)"), std::string::npos) << game.error;
    }
}
