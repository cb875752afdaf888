// krellix-run end to end: the executable is started from the project root, as
// a user would, and its output and exit status are read back.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string RUNNER = std::string(KRELLIX_BINARY_DIR) + "/src/runner/krellix-run";

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string writeTemporary(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + "krellix-run-" + name;
    std::ofstream(path) << text;
    return path;
}

// Runs a shell command line in which RUNNER stands for the executable.
Outcome runShell(const std::string& commandLine)
{
    // ctest runs the cases of this suite side by side.
    const std::string prefix = testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string out = prefix + "-out.txt";
    const std::string err = prefix + "-err.txt";
    const std::string command = "(" + commandLine + ") >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readFile(out);
    outcome.err = readFile(err);
    return outcome;
}

Outcome runRunner(const std::string& arguments)
{
    return runShell("'" + RUNNER + "' " + arguments);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

struct TeamLine {
    std::string name;
    int robots;
    int bases;
};

// The per-team lines of a result, in order.
std::vector<TeamLine> teamLines(const std::string& out)
{
    static const std::regex pattern(R"(^  (\S+) \(team \d+\): (\d+) robots?, (\d+) bases?$)");
    std::vector<TeamLine> teams;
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
    ASSERT_EQ(teams.size(), teamCount) << out;
    std::smatch match;
    static const std::regex winner(R"((?:^|\n)Winner: (\S+) after (\d+) turns?\n)");
    static const std::regex limit(R"((?:^|\n)No winner after (\d+) turns \(turn limit reached\)\n)");
    if (std::regex_search(out, match, winner)) {
        EXPECT_LE(std::stoi(match[2]), maxTurns);
        for (const TeamLine& team : teams) {
            if (team.name == match[1].str())
                EXPECT_GT(team.robots, 0) << out;
            else
                EXPECT_EQ(team.robots, 0) << out;
        }
    } else {
        ASSERT_TRUE(std::regex_search(out, match, limit)) << out;
        EXPECT_EQ(std::stoi(match[1]), maxTurns);
    }
}

TEST(Runner, HelpExplainsTheCommandAndWherePathsAreResolved)
{
    const Outcome outcome = runRunner("--help");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out.rfind("Usage: krellix-run GAME_FILE [--max-turns N] [--quiet]\n", 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("current working directory"), std::string::npos);
    EXPECT_EQ(outcome.err, "");
}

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
        {"examples/games/duel.txt examples/games/battle4.txt", "only one game file can be played"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runRunner(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.arguments;
        EXPECT_NE(outcome.err.find(c.complaint), std::string::npos) << c.arguments << ": " << outcome.err;
        EXPECT_NE(outcome.err.find("--help"), std::string::npos) << c.arguments;
        EXPECT_EQ(outcome.out, "") << c.arguments;
    }
}

TEST(Runner, GameThatCannotBeLoadedPrintsTheLoadersMessage)
{
    Outcome outcome = runRunner("tests/data/games/no-such-game.txt");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "Failed to open game file tests/data/games/no-such-game.txt\n");
    EXPECT_EQ(outcome.out, "");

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
    ASSERT_GE(out.size(), 6u) << outcome.out;
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4),
              (std::vector<std::string>{"Loading config examples/configs/standard.cfg", "Adding team Red (bot)",
                                        "Adding team Blue (smartbot)", "Setting map 24x16"}));
    expectConsistentResult(outcome.out, 2, 5000);
    // Not a terminal: no progress line.
    EXPECT_EQ(outcome.err, "");
}

TEST(Runner, QuietBattleOfFourPrintsOnlyTheResult)
{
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
    const std::string builtLibrary = "build/examples/robots/libsniper.so";
    const std::size_t at = description.find(builtLibrary);
    ASSERT_NE(at, std::string::npos);
    const std::string library = std::string(KRELLIX_BINARY_DIR) + "/examples/robots/libsniper.so";
    description.replace(at, builtLibrary.size(), library);
    const std::string path = writeTemporary("script-vs-native.txt", description);

    const Outcome outcome = runRunner(path + " --max-turns 3000");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Adding team Scripted (examples/robots/smartbot.as)\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Adding team Native (" + library + ")\n"), std::string::npos) << outcome.out;
    expectConsistentResult(outcome.out, 2, 3000);
}

TEST(Runner, TurnLimitEndsAGameNobodyCanWin)
{
    const std::string path = writeTemporary("stalemate.txt", "team A bot team B bot rmap 10 10 0 1");
    const Outcome outcome = runRunner(path + " --quiet --max-turns 7");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "No winner after 7 turns (turn limit reached)\n"
                           "  A (team 0): 0 robots, 0 bases\n"
                           "  B (team 1): 0 robots, 0 bases\n"
                           "  neutral: 1 base\n");
}

TEST(Runner, InterruptedGameStillPrintsTheResult)
{
    const std::string path = writeTemporary("endless.txt", "team A bot team B bot rmap 10 10 0 1");
    const Outcome outcome =
        runShell("'" + RUNNER + "' " + path + " --quiet & pid=$!; sleep 0.5; kill -TERM $pid; wait $pid");
    EXPECT_EQ(outcome.exitCode, 130) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("No winner: stopped after ", 0), 0u) << outcome.out;
    EXPECT_EQ(teamLines(outcome.out).size(), 2u) << outcome.out;
}

} // namespace
