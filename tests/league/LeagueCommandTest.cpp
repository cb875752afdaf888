// krellix-run --league and --merge end to end: the executable is started from
// the project root, as a user or a batch job would.

#include "support/Command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using krellix::test::readFile;
using krellix::test::runShell;

// Built by the project under its binary directory.
const std::string RUNNER = std::string(KRELLIX_BINARY_DIR) + "/bin/krellix-run";

krellix::test::CommandOutcome run(const std::string& arguments)
{
    // Arguments reach the shell unquoted, so redirections such as "> file" in them take effect.
    return runShell("'" + RUNNER + "' " + arguments);
}

std::string temporary(const std::string& name)
{
    // The name is prefixed so these files stay apart from other tests' files in the shared
    // temporary folder.
    return testing::TempDir() + "league-command-" + name;
}

// Three programs on two maps, one of which sets team and neutral base counts, with a fixed seed so
// every run plays the same league.
const std::string LEAGUE = "--league --quiet --seed 9 --games 2 --maps 12x10,14x10:2:2 --max-turns 300 "
                           "--config examples/configs/standard.cfg bot smartbot examples/robots/patrol.as";

TEST(LeagueCommand, ShardsPlayedByTheCommandMergeToTheWholeLeague)
{
    // The whole league is played twice, once as JSON with an HTML report and once as the text
    // table, to compare with the merged shards.
    const auto whole = run(LEAGUE + " --json --report " + temporary("whole.html"));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const auto wholeTable = run(LEAGUE);
    ASSERT_EQ(wholeTable.exitCode, 0) << wholeTable.err;
    EXPECT_NE(wholeTable.out.find("Rank  Program"), std::string::npos) << wholeTable.out;

    std::string shards;
    for (int index = 0; index < 3; ++index) {
        const std::string file = temporary("shard-" + std::to_string(index) + ".json");
        // Each of shards 0 to 2 of 3 writes its JSON results to its own file.
        const auto shard = run(LEAGUE + " --jobs 1 --json --shard " + std::to_string(index) + "/3 > '" + file + "'");
        ASSERT_EQ(shard.exitCode, 0) << shard.err;
        // Prepending lists the shards as 2, 1, 0, so merging must not depend on their order.
        shards = "'" + file + "' " + shards;
    }
    const auto merged = run("--merge --json --report " + temporary("merged.html") + " " + shards);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(merged.out, whole.out);
    EXPECT_EQ(readFile(temporary("merged.html")), readFile(temporary("whole.html")));
    EXPECT_NE(readFile(temporary("whole.html")).find("<h2>Head to head</h2>"), std::string::npos);
    const auto mergedTable = run("--merge " + shards);
    EXPECT_EQ(mergedTable.exitCode, 0) << mergedTable.err;
    EXPECT_EQ(mergedTable.out, wholeTable.out);

    // Shard 1 is left out, so the merge refuses and prints nothing on standard output.
    const auto missing = run("--merge '" + temporary("shard-0.json") + "' '" + temporary("shard-2.json") + "'");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Shard 1/3 is missing\n");
    EXPECT_EQ(missing.out, "");
    const std::string one = temporary("shard-1.json");
    // Shard 1 is given twice, and the message names its path both times.
    const auto twice = run("--merge " + shards + " '" + one + "'");
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_EQ(twice.err, "Shard 1/3 is given twice: " + one + " and " + one + "\n");
    const auto notJson = run("--merge examples/games/duel.txt");
    EXPECT_EQ(notJson.exitCode, 1);
    EXPECT_EQ(notJson.err.rfind("examples/games/duel.txt: not valid JSON: ", 0), 0u) << notJson.err;
}

TEST(LeagueCommand, AProgramThatDoesNotLoadIsReportedAndLeftOut)
{
    // The program that fails to load is reported both on standard error and in the table.
    const auto outcome = run("--league --quiet --seed 1 --maps 12x10 --max-turns 300 bot no/such/robot.as smartbot");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("Left out no/such/robot.as: Failed to load script no/such/robot.as\n"),
              std::string::npos)
        << outcome.err;
    // With only two programs left: one pairing times one map times one seed, from both sides,
    // gives 2 games.
    EXPECT_NE(outcome.out.find("League: 2 programs, 1 map, 1 seed per pairing and map from both sides: 2 games\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Left out: no/such/robot.as: Failed to load script no/such/robot.as\n"),
              std::string::npos);
}

TEST(LeagueCommand, LeaguesThatCannotBePlayedFailWithTheReason)
{
    // Exit code 2 marks a bad command line; exit code 1 marks a file that cannot be opened or
    // read.
    const struct {
        const char* arguments;
        int exitCode;
        const char* message;
    } rows[] = {
        {"--league bot", 2, "krellix-run: a league needs at least two programs\n"},
        {"--league --merge bot smartbot", 2,
         "krellix-run: --league plays a league and --merge combines results: give one of them\n"},
        {"--league --shard 0/2 bot smartbot", 2,
         "krellix-run: --shard needs --seed, so that every shard plays the same league\n"},
        {"--league --seed 1 --shard 2/2 bot smartbot", 2,
         "krellix-run: --shard: Shard 2/2 does not exist: shards count from 0 to 1\n"},
        {"--league --maps 12x bot smartbot", 2,
         "krellix-run: --maps: Malformed map size '12x' (expected WIDTHxHEIGHT[:TEAM_BASES[:NEUTRAL_BASES]], such "
         "as 24x16:2:0; a map file whose name starts with a digit is written ./12x)\n"},
        {"--league --replay x.krx bot smartbot", 2,
         "krellix-run: --replay records a single game and cannot be used with --league\n"},
        {"--league --games 1000000 --maps 10x10,11x11,12x12 bot smartbot a.as b.as", 2,
         "krellix-run: too many games: 36000000 (at most 1000000 in one run; split the league with --shard)\n"},
        {"--league --games 1000000 --maps 10x10,11x11,12x12 bot smartbot a.as b.as c.as d.as e.as", 2,
         "krellix-run: A league has at most 100000000 games, not 126000000\n"},
        {"--merge", 2, "krellix-run: --merge needs the results files of a league's shards\n"},
        {"--merge --seed 3 a.json", 2, "krellix-run: --seed is for playing; --merge only combines results\n"},
        {"--maps 12x10 examples/games/duel.txt", 2, "krellix-run: --maps needs --league\n"},
        {"--games 2 --report r.html examples/games/duel.txt", 2, "krellix-run: --report needs --league or --merge\n"},
        {"--league --seed 1 --maps 12x10,maps/arena.map bot smartbot", 1,
         "Map maps/arena.map: Failed to open map file maps/arena.map\n"},
        {"--league --swap-sides bot smartbot", 2,
         "krellix-run: --swap-sides is for games and tournaments; a league plays every seed from both sides\n"},
        {"--merge --swap-sides a.json", 2, "krellix-run: --swap-sides is for playing; --merge only combines results\n"},
        {"--league --seed 1 --config no/such.cfg bot smartbot", 1, "Failed to open file no/such.cfg\n"},
        {"--merge no/such/results.json", 1, "Failed to open league results no/such/results.json\n"},
    };
    for (const auto& row : rows) {
        const auto outcome = run(row.arguments);
        EXPECT_EQ(outcome.exitCode, row.exitCode) << row.arguments;
        // Any trailing help hint is cut before comparing. When there is none, find gives npos and
        // the whole message is compared.
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find("Try 'krellix-run --help'.")), row.message) << row.arguments;
        EXPECT_EQ(outcome.out, "") << row.arguments;
    }
}

TEST(LeagueCommand, AReportThatCannotBeWrittenFailsAfterTheResults)
{
    const auto outcome =
        run("--league --quiet --seed 1 --maps 12x10 --max-turns 300 --report /no/such/folder/league.html bot smartbot");
    // The report is written after the results, so the table still appears on standard output while
    // the exit code is 1.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "Failed to write the report /no/such/folder/league.html\n");
    EXPECT_NE(outcome.out.find("Rank  Program"), std::string::npos) << outcome.out;
}

TEST(LeagueCommand, InterruptedPrintsWhatWasPlayed)
{
    // Large fields without a turn limit: the games are still going when the
    // signal comes, once the two jobs have started.
    const auto outcome = krellix::test::runShellAndSignal(
        "'" + RUNNER +
            "' --league --quiet --seed 1 --games 3 --jobs 2 --maps 200x200 --max-turns 1000000 --json bot smartbot",
        3, "INT");
    // 130 is the shell's status for a process ended by SIGINT.
    EXPECT_EQ(outcome.exitCode, 130) << outcome.err;
    EXPECT_NE(outcome.out.find("\"interrupted\": true"), std::string::npos) << outcome.out;
    // Games that never started are listed as not played in the partial results.
    EXPECT_NE(outcome.out.find("\"outcome\":\"not played\""), std::string::npos) << outcome.out;
}

} // namespace
