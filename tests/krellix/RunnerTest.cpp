// krellix-run end to end: the executable is started from the project root, as
// a user would, and its output and exit status are read back.

#include "krellix/ReplayReader.h"
#include "krellix/Version.h"

#include "support/Command.h"
#include "support/SnapshotLog.h"
#include "support/TextLines.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <ctime>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using krellix::test::lines;

// Absolute path to the executable in the build tree. Every shell command quotes it, so spaces in
// the build path survive word splitting.
const std::string RUNNER = std::string(KRELLIX_BINARY_DIR) + "/bin/krellix-run";

using Outcome = krellix::test::CommandOutcome;
using krellix::test::readFile;
using krellix::test::runShell;

// Writes text to a file in gtest's temporary folder, prefixed "krellix-run-", and returns its
// path. An existing file of that name is overwritten, so each test uses its own name
// ("stalemate.txt" and "tournament-stalemate.txt", for example). The stream is a temporary, so the
// file is flushed and closed at the end of this statement, before any run reads it.
std::string writeTemporary(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + "krellix-run-" + name;
    std::ofstream(path) << text;
    return path;
}

// Only the executable is quoted; the arguments go to the shell as they are and are split on
// spaces. Relative paths in them resolve against the shell's working folder.
Outcome runRunner(const std::string& arguments)
{
    return runShell("'" + RUNNER + "' " + arguments);
}

// One parsed per-team line of a result: the team's name and its counts of robots and bases.
struct TeamLine {
    std::string name;
    int robots;
    int bases;
};

// The per-team lines of a result, in order.
std::vector<TeamLine> teamLines(const std::string& out)
{
    // Matches, for example, "  Red (team 0): 3 robots, 1 base": two spaces, a name without spaces,
    // singular or plural counts. The "  neutral: 1 base" line has no "(team N)", so it is never
    // counted as a team.
    static const std::regex pattern(R"(^  (\S+) \(team \d+\): (\d+) robots?, (\d+) bases?$)");
    std::vector<TeamLine> teams;
    // Headers, the winner or limit line and the seed line don't match and are skipped.
    for (const std::string& line : lines(out)) {
        std::smatch match;
        if (std::regex_match(line, match, pattern))
            teams.push_back(TeamLine{match[1], std::stoi(match[2]), std::stoi(match[3])});
    }
    return teams;
}

// A won game names a winner that is the only team left with robots.
void expectConsistentResult(const std::string& out, std::size_t teamCount, int maxTurns)
{
    const std::vector<TeamLine> teams = teamLines(out);
    // ASSERT inside this void helper returns only from the helper; the calling test goes on.
    ASSERT_EQ(teams.size(), teamCount) << out;
    std::smatch match;
    // The line must start the text or follow a newline and end in a newline, so a "Winner:" inside
    // another line is not taken.
    static const std::regex winner(R"((?:^|\n)Winner: (\S+) after (\d+) turns?\n)");
    static const std::regex limit(R"((?:^|\n)No winner after (\d+) turns \(turn limit reached\)\n)");
    // Winner example: "Winner: Green after 812 turns" with maxTurns 5000 needs 812 <= 5000, Green
    // above 0 robots and every other team at exactly 0.
    if (std::regex_search(out, match, winner)) {
        EXPECT_LE(std::stoi(match[2]), maxTurns);
        for (const TeamLine& team : teams) {
            if (team.name == match[1].str())
                EXPECT_GT(team.robots, 0) << out;
            else
                EXPECT_EQ(team.robots, 0) << out;
        }
    } else {
        // Without a winner, the only other accepted ending is the turn-limit draw, and its turn
        // count must equal maxTurns exactly.
        ASSERT_TRUE(std::regex_search(out, match, limit)) << out;
        EXPECT_EQ(std::stoi(match[1]), maxTurns);
    }
}

TEST(Runner, HelpExplainsTheCommandAndWherePathsAreResolved)
{
    const Outcome outcome = runRunner("--help");
    EXPECT_EQ(outcome.exitCode, 0);
    // rfind with position 0 finds the text only at the start, so this checks that the usage block
    // opens the help.
    EXPECT_EQ(outcome.out.rfind("Usage: krellix-run GAME_FILE [--max-turns N] [--seed S] [--replay FILE] [--quiet] "
                                "[NATIVE OPTIONS]\n"
                                "       krellix-run --games N [--jobs J] [--seed S] [--max-turns T] [--json] "
                                "[--results FILE] [--quiet]\n"
                                "                   [NATIVE OPTIONS] GAME_FILE...\n",
                                0),
              0u)
        << outcome.out;
    // The help has to say that relative paths are resolved against the current working directory.
    EXPECT_NE(outcome.out.find("current working directory"), std::string::npos);
    EXPECT_NE(outcome.out.find("draw (default 5000)"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(Runner, VersionIsTheProjectsVersion)
{
    const Outcome outcome = runRunner("--version");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, std::string("krellix-run ") + krellix::KRELLIX_VERSION + "\n");
    EXPECT_EQ(outcome.err, "");
}

// Every refused command line exits with 2, unlike a game that fails to load (1). The complaint
// goes to stderr with a pointer to --help, and stdout stays empty. The cases cover both "--opt
// value" and "--opt=value". Seeds span 0 to 4294967295, the 32-bit unsigned range. "--games
// 600000" with two files asks for 600000 × 2 = 1200000 games, and that total is what gets refused.
TEST(Runner, BadCommandLinesAreRefusedWithTheirOwnExitStatus)
{
    const struct {
        const char* arguments;
        const char* complaint;
    } cases[] = {
        {"", "no game file given"},
        {"--fast examples/games/duel.txt", "unknown option '--fast'"},
        {"examples/games/duel.txt --max-turns", "--max-turns needs a value"},
        {"examples/games/duel.txt --max-turns ten", "--max-turns needs a positive whole number, not 'ten'"},
        {"examples/games/duel.txt --max-turns 0", "--max-turns needs a positive whole number, not '0'"},
        {"examples/games/duel.txt --max-turns=-5", "--max-turns needs a positive whole number, not '-5'"},
        {"examples/games/duel.txt --max-turns 99999999999", "--max-turns is too large: 99999999999"},
        {"examples/games/duel.txt --quiet=yes", "--quiet takes no value"},
        {"examples/games/duel.txt examples/games/battle4.txt", "only one game file can be played without --games"},
        {"examples/games/duel.txt --seed -1", "--seed needs a whole number from 0 to 4294967295, not '-1'"},
        {"examples/games/duel.txt --seed 4294967296", "--seed is too large: 4294967296"},
        {"examples/games/duel.txt --seed=", "--seed needs a whole number from 0 to 4294967295, not ''"},
        {"examples/games/duel.txt --replay", "--replay needs a value"},
        {"examples/games/duel.txt --replay=", "--replay needs a file name"},
        {"examples/games/duel.txt --jobs 2", "--jobs needs --games"},
        {"examples/games/duel.txt --json", "--json needs --games"},
        {"examples/games/duel.txt --games 0", "--games needs a positive whole number, not '0'"},
        {"examples/games/duel.txt --games 2 --jobs 257", "--jobs is too large: 257"},
        {"examples/games/duel.txt --games 2 --replay game.krx", "--replay records a single game"},
        {"--games 600000 examples/games/duel.txt examples/games/duel.txt", "too many games: 1200000"},
        {"--games 2", "no game file given"},
        {"examples/games/duel.txt --results r.jsonl", "--results needs --games"},
        {"examples/games/duel.txt --games 2 --results=", "--results needs a file name"},
        {"examples/games/duel.txt --native-deadline 0", "--native-deadline needs a positive whole number, not '0'"},
        {"examples/games/duel.txt --native-deadline 3600001", "--native-deadline is too large: 3600001"},
        {"examples/games/duel.txt --native-memory 63", "--native-memory needs at least 64 (MiB), not '63'"},
        {"examples/games/duel.txt --native-cpu x", "--native-cpu needs a positive whole number, not 'x'"},
        {"examples/games/duel.txt --trust-native=yes", "--trust-native takes no value"},
    };
    for (const auto& c : cases) {
        // Each case is a separate process, so one refusal cannot affect the next.
        const Outcome outcome = runRunner(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.arguments;
        EXPECT_NE(outcome.err.find(c.complaint), std::string::npos) << c.arguments << ": " << outcome.err;
        EXPECT_NE(outcome.err.find("--help"), std::string::npos) << c.arguments;
        EXPECT_EQ(outcome.out, "") << c.arguments;
    }
}

TEST(Runner, GameThatCannotBeLoadedPrintsTheLoadersMessage)
{
    // A load failure exits with 1 and prints only the loader's message.
    Outcome outcome = runRunner("tests/data/games/no-such-game.txt");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "Failed to open game file tests/data/games/no-such-game.txt\n");
    EXPECT_EQ(outcome.out, "");

    // The whole description is read as space-separated words. The team line is accepted and
    // announced on stdout before the map is refused, so stdout holds "Adding team A (bot)" even
    // though the run fails.
    const std::string huge = writeTemporary("huge.txt", "team A bot\nrmap 4000000000 4000000000 1 0\n");
    outcome = runRunner(huge);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "Map too large: 4000000000x4000000000 (at most 1000000 cells and 10000 on a side)\n");
    EXPECT_EQ(outcome.out, "Adding team A (bot)\n");
}

TEST(Runner, DuelIsPlayedToItsEnd)
{
    const Outcome outcome = runRunner("examples/games/duel.txt --max-turns 5000");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::string> out = lines(outcome.out);
    // At least the four progress lines below plus the result lines.
    ASSERT_GE(out.size(), 6u) << outcome.out;
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4),
              (std::vector<std::string>{"Loading config ../configs/standard.cfg", "Adding team Red (bot)",
                                        "Adding team Green (smartbot)", "Setting map 24x16"}));
    expectConsistentResult(outcome.out, 2, 5000);
    // Not a terminal: no progress line.
    EXPECT_EQ(outcome.err, "");
}

// The shell first changes to the temporary folder and the game file is given by absolute path.
// Each sample must therefore find what it refers to without relying on the project root.
TEST(Runner, SampleGamesOpenFromAnyFolder)
{
    for (const char* game :
         {"duel.txt", "battle4.txt", "chokepoints.txt", "islands.txt", "arena4.txt", "symmetric.txt"}) {
        const Outcome outcome =
            runShell("cd '" + testing::TempDir() + "' && '" + RUNNER + "' --quiet --max-turns 20 '" +
                     KRELLIX_SOURCE_DIR + "/examples/games/" + game + "'");
        EXPECT_EQ(outcome.exitCode, 0) << game << ": " << outcome.err;
        // "after 20 turns" appears in both the winner line and the turn-limit line. This passes
        // only if no sample is decided before turn 20.
        EXPECT_NE(outcome.out.find("after 20 turns"), std::string::npos) << game << ": " << outcome.out;
    }
}

// What follows the line on which marker stands.
std::string afterLine(const std::string& text, const std::string& marker)
{
    // The result is empty when the marker is missing or sits on a last line with no newline.
    // Example: text "a\nSides swapped: x\nb\n" with marker "Sides swapped: " gives "b\n".
    const std::size_t at = text.find(marker);
    const std::size_t end = at == std::string::npos ? std::string::npos : text.find('\n', at);
    return end == std::string::npos ? "" : text.substr(end + 1);
}

// A game with its sides swapped is the description with the programs of its
// two team lines exchanged, played with the same seed.
TEST(Runner, SwappedSidesPlayTheGameWithTheProgramsExchanged)
{
    // The hand-made counterpart of duel.txt with the two programs exchanged. Its config and map
    // lines have to reproduce duel's setup, or the two games differ.
    const std::string exchanged = writeTemporary("exchanged.txt", "config examples/configs/standard.cfg\n"
                                                                  "team Red smartbot\n"
                                                                  "team Green bot\n"
                                                                  "rmap 24 16 2 0\n");
    const Outcome swapped = runRunner("--seed 21 --max-turns 400 --swap-sides examples/games/duel.txt");
    const Outcome byHand = runRunner("--seed 21 --max-turns 400 " + exchanged);
    EXPECT_EQ(swapped.exitCode, 0) << swapped.err;
    EXPECT_EQ(byHand.exitCode, 0) << byHand.err;
    EXPECT_NE(swapped.out.find("Setting map 24x16\nSides swapped: Red plays smartbot, Green plays bot\n"),
              std::string::npos)
        << swapped.out;
    // The "Adding team" lines differ between the runs, because the swapped run still announces Red
    // as bot. So the comparison starts after the swap notice in one output and after the map line
    // in the other.
    EXPECT_EQ(afterLine(swapped.out, "Sides swapped: "), afterLine(byHand.out, "Setting map 24x16"));
    expectConsistentResult(swapped.out, 2, 400);

    // Swapping needs exactly two teams. A four-team game is refused with exit status 1, as for a
    // load failure.
    const Outcome four = runRunner("--swap-sides examples/games/battle4.txt");
    EXPECT_EQ(four.exitCode, 1);
    EXPECT_EQ(four.err, "Can't swap sides in game file examples/games/battle4.txt: it has 4 teams, not two\n");

    const Outcome tournament =
        runRunner("--games 1 --seed 3 --max-turns 200 --swap-sides --json examples/games/chokepoints.txt");
    EXPECT_EQ(tournament.exitCode, 0) << tournament.err;
    EXPECT_NE(tournament.out.find("\"programWins\": [{\"program\": \"bot\", \"wins\": "), std::string::npos)
        << tournament.out;
    EXPECT_NE(tournament.out.find("{\"seed\": 3, \"sidesSwapped\": true, "), std::string::npos) << tournament.out;
}

TEST(Runner, QuietBattleOfFourPrintsOnlyTheResult)
{
    // --quiet drops the progress lines; only the result block remains.
    const Outcome outcome = runRunner("--quiet --max-turns=30 examples/games/battle4.txt");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out.find("Loading config"), std::string::npos) << outcome.out;
    expectConsistentResult(outcome.out, 4, 30);
    EXPECT_NE(outcome.out.find("\n  neutral: "), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(Runner, ScriptTeamAgainstNativeTeam)
{
    // The description names the library in build/; use the one of this build.
    std::string description = readFile("examples/games/script-vs-native.txt");
    // The sample names the library under build/; that text is replaced with this build's own
    // library path.
    const std::string builtLibrary = "build/examples/robots/libsniper.so";
    const std::size_t at = description.find(builtLibrary);
    ASSERT_NE(at, std::string::npos);
    const std::string library = std::string(KRELLIX_BINARY_DIR) + "/examples/robots/libsniper.so";
    description.replace(at, builtLibrary.size(), library);
    // The copy lies elsewhere: what the original finds next to it, the copy names in full.
    const std::string examples = std::string(KRELLIX_SOURCE_DIR) + "/examples/";
    // Every "../" becomes the absolute examples folder. For example, a reference written
    // "../robots/smartbot.as" becomes the path checked below, so the copy in the temporary folder
    // loads the same files.
    description = std::regex_replace(description, std::regex("\\.\\./"), examples);
    const std::string path = writeTemporary("script-vs-native.txt", description);

    const Outcome outcome = runRunner(path + " --max-turns 3000");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Adding team Scripted (" + examples + "robots/smartbot.as)\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Adding team Native (" + library + ")\n"), std::string::npos) << outcome.out;
    expectConsistentResult(outcome.out, 2, 3000);
}

TEST(Runner, TurnLimitEndsAGameNobodyCanWin)
{
    // The description sits on one line; space-separated words are enough for the loader. The
    // expected output shows both teams with 0 robots, so nobody can win and only the turn limit
    // ends the game.
    const std::string path = writeTemporary("stalemate.txt", "team A bot team B bot rmap 10 10 0 1");
    const Outcome outcome = runRunner(path + " --quiet --max-turns 7 --seed 0");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // A single game's result ends with the seed, so even a draw can be replayed.
    EXPECT_EQ(outcome.out, "No winner after 7 turns (turn limit reached)\n"
                           "  A (team 0): 0 robots, 0 bases\n"
                           "  B (team 1): 0 robots, 0 bases\n"
                           "  neutral: 1 base\n"
                           "Seed: 0\n");
}

TEST(Runner, InterruptedGameStillPrintsTheResult)
{
    const std::string path = writeTemporary("endless.txt", "team A bot team B bot rmap 10 10 0 1");
    // Once the game's worker thread runs.
    const Outcome outcome = krellix::test::runShellAndSignal("'" + RUNNER + "' " + path + " --quiet", 2, "TERM");
    EXPECT_EQ(outcome.exitCode, 130) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("No winner: stopped after ", 0), 0u) << outcome.out;
    EXPECT_EQ(teamLines(outcome.out).size(), 2u) << outcome.out;
}

// The seed is the last line of a single game's result.
std::uint32_t seedOf(const std::string& out)
{
    // In ECMAScript syntax "$" matches only at the end of the input here, so the seed line must be
    // the last line. Because this function returns a value it cannot use ASSERT, so a missing seed
    // throws instead.
    static const std::regex pattern(R"((?:^|\n)Seed: (\d+)\n$)");
    std::smatch match;
    if (!std::regex_search(out, match, pattern))
        throw std::runtime_error("no seed in: " + out);
    return static_cast<std::uint32_t>(std::stoul(match[1]));
}

TEST(Runner, SameSeedPlaysTheSameGameAndTheClocksSeedIsReported)
{
    const Outcome first = runRunner("--quiet --seed 77 examples/games/battle4.txt --max-turns 400");
    const Outcome second = runRunner("--quiet --seed 77 examples/games/battle4.txt --max-turns 400");
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(seedOf(first.out), 77u);
    // With the same seed, the whole quiet output must be identical byte for byte.
    EXPECT_EQ(second.out, first.out);

    // A seed taken from the clock must lie between the times read just before and just after the
    // run, both cut to 32 bits as the seed is.
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    const Outcome byClock = runRunner("--quiet examples/games/duel.txt --max-turns 3");
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_GE(seedOf(byClock.out), before);
    EXPECT_LE(seedOf(byClock.out), after);
}

TEST(Runner, ReplayRecordsTheWholeGameAsTheEngineWouldPlayIt)
{
    const std::string replay = testing::TempDir() + "krellix-run-duel.krx";
    // --quiet with a seed and a replay file: the file is then checked against a game played
    // in-process with seed 5.
    const Outcome outcome = runRunner("--quiet --seed 5 --replay " + replay + " examples/games/duel.txt");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;

    krellix::ReplayReader reader(replay);
    EXPECT_EQ(reader.getMetadata().gameFile, "examples/games/duel.txt");
    EXPECT_EQ(reader.getMetadata().seed, 5u);
    EXPECT_EQ(reader.getMetadata().teams,
              (std::vector<krellix::ReplayTeam>{{0, "Red", "bot"}, {1, "Green", "smartbot"}}));
    EXPECT_FALSE(reader.isTruncated());
    EXPECT_FALSE(reader.isInterrupted());
    const krellix::test::PlayedGame expected = krellix::test::playGame("examples/games/duel.txt", 5, 0);
    EXPECT_EQ(reader.getInitState(), expected.init);
    // The frame counts must agree before frames are compared one by one. ASSERT stops at the first
    // differing frame.
    ASSERT_EQ(reader.getFrameCount(), static_cast<int>(expected.frames.size()));
    for (int i = 0; i < reader.getFrameCount(); ++i)
        ASSERT_EQ(reader.readFrame(i), expected.frames[static_cast<std::size_t>(i)]) << "frame " << i;
    std::remove(replay.c_str());

    // A replay path in a folder that doesn't exist makes the run fail with 1 before anything
    // reaches stdout.
    const std::string nowhere = testing::TempDir() + "no-such-directory/game.krx";
    const Outcome refused = runRunner("--quiet --replay " + nowhere + " examples/games/duel.txt");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Failed to create replay file " + nowhere + "\n");
    EXPECT_EQ(refused.out, "");
}

TEST(Runner, ReplayOfAKilledRunOpensUpToItsLastCompleteFrame)
{
    // A long battle: killed once its replay holds a few dozen frames.
    const std::string replay = testing::TempDir() + "krellix-run-killed.krx";
    // Removes any earlier replay so the size check below cannot be met by a stale file.
    std::remove(replay.c_str());
    const Outcome outcome =
        runShell("'" + RUNNER + "' --quiet --seed 101 --replay " + replay +
                 " examples/games/battle4.txt & pid=$!; "
                 "for i in $(seq 600); do [ $(stat -c %s " +
                 replay + " 2>/dev/null || echo 0) -gt 60000 ] && break; sleep 0.05; done; kill -KILL $pid; wait $pid");
    // Any other status means the runner exited by itself before the kill.
    ASSERT_EQ(outcome.exitCode, 128 + SIGKILL) << "the game ended before it was killed: " << outcome.out;

    krellix::ReplayReader reader(replay);
    EXPECT_TRUE(reader.isInterrupted());
    const int frames = reader.getFrameCount();
    // The kill must leave at least 10 readable frames. The reference game is then played for
    // exactly that many frames.
    ASSERT_GE(frames, 10);
    const krellix::test::PlayedGame expected = krellix::test::playGame("examples/games/battle4.txt", 101, frames);
    EXPECT_EQ(reader.getInitState(), expected.init);
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ(reader.readFrame(i), expected.frames[static_cast<std::size_t>(i)]) << "frame " << i;
    std::remove(replay.c_str());
}

// The lines of games as they ended, sorted.
std::vector<std::string> endedLines(const std::string& out)
{
    // The order of "Ended:" lines depends on the jobs, so they are sorted before comparing.
    std::vector<std::string> ended;
    for (const std::string& line : lines(out))
        if (line.rfind("Ended: ", 0) == 0)
            ended.push_back(line);
    std::sort(ended.begin(), ended.end());
    return ended;
}

// Everything but the "Ended:" lines, in its printed order; this part must not depend on the number
// of jobs.
std::string withoutEndedLines(const std::string& out)
{
    std::string rest;
    for (const std::string& line : lines(out))
        if (line.rfind("Ended: ", 0) != 0)
            rest += line + "\n";
    return rest;
}

TEST(Runner, TournamentTablesAreTheSameWhateverTheNumberOfJobs)
{
    const std::string stalemate = writeTemporary("tournament-stalemate.txt", "team A bot team B bot rmap 10 10 0 1");
    // Three games of each of two descriptions make 3 × 2 = 6 "Ended:" lines. Game i of each
    // description uses seed 11 + i, so seeds run from 11 to 13.
    const std::string games = " --games 3 --seed 11 --max-turns 300 examples/games/duel.txt " + stalemate;
    const Outcome one = runRunner("--jobs 1" + games);
    const Outcome two = runRunner("--jobs 2" + games);
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(two.exitCode, 0) << two.err;
    // Each game is listed the moment it ends, so in an order of the jobs'
    // making; the same games all the same, and the same tables after them.
    EXPECT_EQ(endedLines(two.out), endedLines(one.out));
    EXPECT_EQ(endedLines(one.out).size(), 6u) << one.out;
    EXPECT_EQ(withoutEndedLines(two.out), withoutEndedLines(one.out));
    // Example: the stalemate's second game has seed 12 and ends at the 300-turn limit as a draw.
    EXPECT_NE(one.out.find("\nEnded: " + stalemate + ", seed 12, 300 turns: draw\n"), std::string::npos) << one.out;
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(one.out.rfind("Tournament: 3 games of each description, seeds 11 to 13, at most 300 turns a game\n", 0),
              0u)
        << one.out;
    // The stalemate's three games are draws at the turn limit.
    EXPECT_NE(one.out.find("\n" + stalemate +
                           "\n  Team    Wins\n  A          0\n  B          0\n  Draws      3\n"
                           "  Average turns: 300.0\n  Seed  Turns  Outcome\n    11    300  draw\n    12    300  draw\n"
                           "    13    300  draw\n\n"),
              std::string::npos)
        << one.out;
    EXPECT_NE(one.out.find("Replay a game with: krellix-run --seed SEED GAME_FILE\n"), std::string::npos);

    const Outcome json = runRunner("--json --jobs 2" + games);
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // JSON output starts with the tournament settings and ends by closing an array and then the
    // object.
    EXPECT_EQ(json.out.rfind("{\n  \"gamesPerDescription\": 3,\n  \"firstSeed\": 11,\n", 0), 0u) << json.out;
    EXPECT_EQ(json.out.substr(json.out.size() - 4), "]\n}\n");
}

TEST(Runner, TournamentKeepsRobotPrintsOffTheReportAndReportsFailures)
{
    // A script whose only action is to print each time it runs, to see where robot prints go.
    const std::string script =
        writeTemporary("chatter.as", "void execute(RobotController &inout c) { print(\"chatter\"); }");
    const std::string description =
        writeTemporary("tournament-chatter.txt",
                       "config examples/configs/standard.cfg team Talker " + script + " team B bot rmap 12 8 2 0");
    // The second description doesn't exist, so two of the four games fail to load.
    const Outcome outcome =
        runRunner("--games 2 --jobs 2 --seed 3 --max-turns 40 --json " + description + " tests/data/games/nothing.txt");
    // A description that fails to load makes the whole run exit with 1, yet the report is still
    // written.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out.find("chatter\n"), std::string::npos) << outcome.out;
    // Robot prints go to stderr only, so stdout stays a JSON document starting with '{'.
    EXPECT_NE(outcome.err.find("chatter\n"), std::string::npos);
    EXPECT_EQ(outcome.out.front(), '{');
    // With --seed 3 and --games 2, each description's games use seeds 3 and 4. The missing file's
    // game with seed 4 is reported as "not loaded" with the loader's message.
    EXPECT_NE(outcome.out.find("{\"seed\": 4, \"outcome\": \"not loaded\", \"error\": \"Failed to open game file "
                               "tests/data/games/nothing.txt\"}"),
              std::string::npos)
        << outcome.out;
}

TEST(Runner, InterruptedTournamentStillPrintsItsTable)
{
    const std::string path = writeTemporary("endless-tournament.txt", "team A bot team B bot rmap 10 10 0 1");
    // Once the two jobs run.
    const Outcome outcome = krellix::test::runShellAndSignal(
        "'" + RUNNER + "' --games 4 --jobs 2 --max-turns 2000000000 " + path, 3, "TERM");
    EXPECT_EQ(outcome.exitCode, 130) << outcome.err;
    EXPECT_NE(outcome.out.find("\nInterrupted: games in progress were stopped and the rest not played\n"),
              std::string::npos)
        << outcome.out;
    // Counts every occurrence of a text in the output, restarting one character after each match.
    const auto count = [&](const std::string& what) {
        std::size_t found = 0;
        for (std::size_t at = outcome.out.find(what); at != std::string::npos; at = outcome.out.find(what, at + 1))
            ++found;
        return found;
    };
    // At most one game per job was under way; the others never started.
    EXPECT_EQ(count("  stopped\n") + count("  not played\n"), 4u) << outcome.out;
    // With two jobs at most two games can have started, so at least two of the four are listed as
    // not played.
    EXPECT_GE(count("  not played\n"), 2u) << outcome.out;
}

} // namespace
