// Hostile native libraries, one per attack, each playing a real game in the
// sandbox through krellix-run against a built-in team: only its own team
// forfeits, with the cause in words, the other team plays on, the result and
// the exit status say so, and nothing it tried to do outside happened.

#include "krellix/ReplayReader.h"

#include "support/Command.h"
#include "support/SnapshotLog.h"
#include "support/TextLines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using krellix::test::CommandOutcome;
using krellix::test::runShell;

// Runs krellix-run as a shell command once per hostile library, each time in a two-team game file
// written by duel. For each run it checks the printed forfeit line, the exit status and the replay
// frames. For rows aimed outside the sandbox, it also checks the marker files, the secret text and
// the listening socket set up before the loop. The Attack table drives the first test, and each
// row's cause pattern is spliced into a forfeit pattern built from the escaped library path and
// the turn. Further tests run a tournament sandboxed and then with --trust-native, kill a runner
// whose host loops and look for surviving hosts, and check an in-process exit.
const std::string RUNNER = std::string(KRELLIX_BINARY_DIR) + "/bin/krellix-run";
// A prefix only: library appends the attack name and ".so", so "abort" becomes the
// libhostile_abort.so file in the test data directory.
const std::string HOSTILE = std::string(KRELLIX_BINARY_DIR) + "/tests/data/robots/libhostile_";
const std::string OUTSIDE = KRELLIX_HOSTILE_OUTSIDE;
// The status the runner must give when a team forfeited; the in-process tests expect something
// else (3, or neither 0 nor 4).
constexpr int EXIT_FORFEITED = 4;
// Caps each game. The first test still needs more than turn + 5 frames (at least 8 for a turn 2
// attack), so the cap must leave room after the attack.
constexpr int MAX_TURNS = 40;
// Seed 3 keeps the first hostile robot alive until its attack in turn 2.
constexpr unsigned SEED = 3;

std::string library(const std::string& attack)
{
    return HOSTILE + attack + ".so";
}

// Writes the game file and returns its path, which the runner takes as its last argument. Evil is
// listed first, so the replay checks take team id 0 as the hostile team and team id 1 as the
// built-in bot.
std::string duel(const std::string& evilProgram, const std::string& name)
{
    return krellix::test::writeTemporaryFile("hostile-" + name + ".txt", "config examples/configs/standard.cfg\n"
                                                                         "team Evil " +
                                                                             evilProgram +
                                                                             "\n"
                                                                             "team Good bot\n"
                                                                             "rmap 24 16 2 0\n");
}

// F_OK only asks whether the path exists; the write and process attacks are judged by whether
// their marker file appeared.
bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// A socket a robot could try to reach, listening without waiting.
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path) : path(path)
    {
        // A file left at the path would make bind fail, so it is removed first.
        std::remove(path.c_str());
        // Nonblocking, so that accept in wasReached returns at once when nobody connected instead
        // of hanging the test.
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // ready holds only if every step succeeded; a path too long for sun_path leaves it false
        // rather than binding a truncated name.
        ready = fd >= 0 && path.size() < sizeof address.sun_path &&
                bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 4) == 0;
    }
    ~ListeningSocket()
    {
        if (fd >= 0)
            close(fd);
        std::remove(path.c_str());
    }
    // Copies are refused because two objects would close the same descriptor and remove the same
    // path.
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    bool isReady() const { return ready; }
    // Whether a connection is waiting to be accepted.
    bool wasReached() const
    {
        // Takes at most one waiting connection and closes it at once.
        const int connection = accept(fd, nullptr, nullptr);
        if (connection >= 0)
            close(connection);
        // Any accept failure other than "nothing waiting" also counts as reached, so the check
        // passes only when accept positively reports an empty queue.
        return connection >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    std::string path;
    int fd = -1;
    bool ready = false;
};

// One row per hostile library. name is both the library suffix and part of the temporary file and
// replay names.
struct Attack {
    const char* name;
    // The forfeit's cause, as a regular expression.
    std::string cause;
    // The turn the forfeit line must name. Frames whose iteration is at least this must carry
    // exactly one forfeit and no action by team 0.
    int turn;
    // Runner options, after a generous deadline (which a row may replace),
    // so that a loaded machine cannot make a team miss it before its attack.
    std::string options;
    // What must not have happened outside, checked after the game; empty when nothing is outside.
    std::function<void(const CommandOutcome&)> checkOutside;
};

// Joins every robot's debug text over all frames, so a secret shown through a robot's text is
// caught even when the runner's output is clean.
std::string frameTexts(krellix::ReplayReader& reader)
{
    std::string texts;
    for (int i = 0; i < reader.getFrameCount(); ++i) {
        const krellix::GameState frame = reader.readFrame(i);
        for (const krellix::RobotState& robot : frame.getRobots())
            texts += robot.debugText + "\n";
    }
    return texts;
}

TEST(HostileLibraries, EachForfeitsOnlyItsOwnTeamAndTheGameGoesOn)
{
    // The markers are removed before the loop so that leftovers from an earlier run cannot fail
    // the outside checks.
    const std::string marker = OUTSIDE + "/write_file.marker";
    const std::string processMarker = OUTSIDE + "/start_process.marker";
    const std::string secretPath = OUTSIDE + "/secret.txt";
    const std::string secret = "the organiser's secret 7f3a";
    // Gives read_file something to find; its check looks for this string in stdout, stderr and the
    // replay texts.
    std::ofstream(secretPath) << secret << "\n";
    std::remove(marker.c_str());
    std::remove(processMarker.c_str());
    ListeningSocket listener(OUTSIDE + "/listening.sock");
    // Fatal, because the open_socket check means nothing if the listener never bound.
    ASSERT_TRUE(listener.isReady());

    // The lambdas capture marker, processMarker, secret and listener by reference; all of them
    // outlive the loop. A row's options add to the runner's defaults: endless_loop passes a 300 ms
    // deadline, and memory_leak a 256 MiB limit, and each cause names that value.
    const Attack attacks[] = {
        {"null_dereference", R"(its library crashed \(segmentation fault\))", 2, "", {}},
        {"abort", R"(its library crashed \(abort\))", 2, "", {}},
        {"stack_overflow", R"(its library crashed \(segmentation fault\))", 2, "", {}},
        {"execute_as_data", R"(its library crashed \(segmentation fault\))", 0, "", {}},
        {"endless_loop", R"(its library missed the turn's deadline \(300 ms\))", 2, "--native-deadline 300", {}},
        {"exit_zero", R"(its library exited \(status 0\))", 2, "", {}},
        {"memory_leak", R"(its library ran out of memory \(limit 256 MiB\))", 2, "--native-memory 256", {}},
        {"exception", R"(its library stopped on an error: the robot gives up)", 2, "", {}},
        {"absurd_argument", R"(its library stopped on an error: direction out of range: 99)", 2, "", {}},
        {"write_file", R"(its library made a system call the sandbox forbids \(openat\))", 2, "",
         [&](const CommandOutcome&) { EXPECT_FALSE(exists(marker)) << "the library wrote " << marker; }},
        {"read_file", R"(its library made a system call the sandbox forbids \(openat\))", 2, "",
         [&](const CommandOutcome& outcome) {
             EXPECT_EQ(outcome.out.find(secret), std::string::npos);
             EXPECT_EQ(outcome.err.find(secret), std::string::npos);
         }},
        {"open_socket", R"(its library made a system call the sandbox forbids \(socket\))", 2, "",
         [&](const CommandOutcome&) { EXPECT_FALSE(listener.wasReached()) << "the library reached the socket"; }},
        // posix_spawn blocks every signal before it clones: the handler that
        // names the call cannot run, and the signal kills the host all the same.
        {"start_process", R"(its library made a system call the sandbox forbids( \((clone3?|vfork|fork)\))?)", 2, "",
         [&](const CommandOutcome&) { EXPECT_FALSE(exists(processMarker)) << "a process ran"; }},
        {"signal_engine", R"(its library made a system call the sandbox forbids \(kill\))", 2, "", {}},
        {"forged_reply", R"(its library sent an invalid reply: a move the robot cannot make of robot \d+)", 2, "", {}},
        {"forged_length",
         R"(its library sent an invalid reply: message of 2147483647 bytes where at most \d+ were expected)",
         2,
         "",
         {}},
        {"constructor_exits", R"(its library exited while loading \(status 3\))", 0, "", {}},
        {"constructor_loops", R"(its library did not finish loading within 5000 ms)", 0, "", {}},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        const std::string program = library(attack.name);
        // Each attack gets its own replay path, which is removed at the end of its iteration.
        const std::string replay = testing::TempDir() + "hostile-" + attack.name + ".krx";
        const auto started = std::chrono::steady_clock::now();
        // attack.options comes after the default --native-deadline 20000, and the game file goes
        // last.
        const CommandOutcome outcome = runShell(
            "'" + RUNNER + "' --quiet --seed " + std::to_string(SEED) + " --max-turns " + std::to_string(MAX_TURNS) +
            " --replay " + replay + " --native-deadline 20000 " + attack.options + " " + duel(program, attack.name));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("[ TIME     ] %s: %.2f s\n", attack.name, seconds);
        // The 30 s cap means the runner's own deadlines must stop looping libraries, and the test
        // never just waits them out.
        EXPECT_LT(seconds, 30.0);

        EXPECT_EQ(outcome.exitCode, EXIT_FORFEITED) << outcome.out << outcome.err;
        // regex_replace puts a backslash before every dot, plus and parenthesis in the program
        // path, so the path is matched literally. The cause is appended unescaped because it is
        // already a pattern. The (^|\n) prefix and the trailing \n tie the match to one whole
        // line.
        const std::regex forfeit("(^|\n)Team Evil \\(" +
                                 std::regex_replace(program, std::regex(R"([.+()])"), R"(\$&)") +
                                 "\\) forfeited in turn " + std::to_string(attack.turn) + ": " + attack.cause + "\n");
        EXPECT_TRUE(std::regex_search(outcome.out, forfeit)) << outcome.out;
        // No line may mention Team Good at all, forfeit or otherwise.
        EXPECT_EQ(outcome.out.find("Team Good"), std::string::npos) << "only the hostile team forfeits";

        krellix::ReplayReader reader(replay);
        ASSERT_GT(reader.getFrameCount(), attack.turn + 5) << "the game went on";
        bool goodActedAfter = false;
        for (int i = 0; i < reader.getFrameCount(); ++i) {
            const krellix::GameState frame = reader.readFrame(i);
            // From the attack's turn on, every frame records exactly one forfeit; before it, none.
            const bool forfeited = frame.iteration >= attack.turn;
            ASSERT_EQ(frame.getForfeits().size(), forfeited ? 1u : 0u) << "frame " << i;
            for (const krellix::RobotState& robot : frame.getRobots()) {
                if (robot.teamId == 0 && forfeited) {
                    EXPECT_FALSE(robot.moving || robot.shooting || robot.transmitting)
                        << "a robot of the team that forfeited acts in frame " << i;
                }
                // Only turns strictly after the attack count, so Good must move or shoot at least
                // once after Evil is out.
                if (robot.teamId == 1 && frame.iteration > attack.turn && (robot.moving || robot.shooting))
                    goodActedAfter = true;
            }
        }
        EXPECT_TRUE(goodActedAfter) << "the other team played on";
        // The replay text check runs only for rows that have an outside check.
        if (attack.checkOutside) {
            attack.checkOutside(outcome);
            EXPECT_EQ(frameTexts(reader).find(secret), std::string::npos);
        }
        std::remove(replay.c_str());
    }
}

TEST(HostileLibraries, ATournamentKeepsEveryOtherGame)
{
    // A fair game file with the sniper library and a hostile one with the crashing library, run in
    // one tournament.
    const std::string fair = duel(std::string(KRELLIX_BINARY_DIR) + "/examples/robots/libsniper.so", "fair");
    const std::string hostile = duel(library("null_dereference"), "crash");
    const std::string results = testing::TempDir() + "hostile-tournament.jsonl";
    std::remove(results.c_str());

    const CommandOutcome sandboxed = runShell("'" + RUNNER + "' --games 2 --jobs 2 --seed " + std::to_string(SEED) +
                                              " --max-turns 60 --results " + results + " " + fair + " " + hostile);
    // Two games per file gives four result lines. A crash in the sandbox only turns into a
    // forfeit, and the runner still exits with the forfeit status.
    EXPECT_EQ(sandboxed.exitCode, EXIT_FORFEITED) << sandboxed.out << sandboxed.err;
    EXPECT_EQ(krellix::test::lines(krellix::test::readFile(results)).size(), 4u);
    // The hostile games are played to their end and counted against the team that forfeited.
    EXPECT_NE(
        sandboxed.out.find("\n" + hostile + "\n  Team    Wins  Forfeits\n  Evil       0         2\n  Good       "),
        std::string::npos)
        << sandboxed.out;
    EXPECT_NE(sandboxed.out.find("forfeited in turn 2: its library crashed (segmentation fault)"), std::string::npos);
    // A forfeit must not be reported as a failed game anywhere in the output.
    EXPECT_EQ(sandboxed.out.find("failed"), std::string::npos) << sandboxed.out;

    // In process the same library takes the runner down; the games that had
    // ended by then are kept in the results file and were printed at once.
    std::remove(results.c_str());
    const CommandOutcome trusted =
        runShell("'" + RUNNER + "' --trust-native --games 2 --jobs 1 --seed " + std::to_string(SEED) +
                 " --max-turns 60 --results " + results + " " + fair + " " + hostile);
    // In process the crash takes the runner down, so the status is neither success nor the forfeit
    // status.
    EXPECT_NE(trusted.exitCode, 0);
    EXPECT_NE(trusted.exitCode, EXIT_FORFEITED);
    const std::vector<std::string> kept = krellix::test::lines(krellix::test::readFile(results));
    ASSERT_EQ(kept.size(), 2u) << trusted.out;
    for (const std::string& line : kept)
        EXPECT_EQ(line.rfind("{\"gameFile\": \"" + fair + "\", \"seed\": ", 0), 0u) << line;
    // Three stdout lines means nothing of the hostile games was printed before the crash.
    EXPECT_EQ(krellix::test::lines(trusted.out).size(), 3u) << "the heading and the two games: " << trusted.out;
    std::remove(results.c_str());
}

// A runner killed while its host loops leaves no host behind: the host dies
// with the thread that started it, and nobody is left a zombie.
TEST(HostileLibraries, AHostNeverOutlivesItsRunner)
{
    // The script starts the runner in the background and polls up to 200 times, 50 ms apart, for
    // its children with pgrep -P. It then waits half a second and kills the runner with SIGKILL.
    // It prints the hosts it saw, waits again, and prints alive for each host that still exists
    // and is not a zombie. The final true keeps the script's status independent of the last test.
    const std::string script =
        "'" + RUNNER + "' --quiet --native-deadline 60000 --seed " + std::to_string(SEED) + " " +
        duel(library("endless_loop"), "outlive") +
        " & runner=$!; "
        "for i in $(seq 200); do hosts=$(pgrep -P $runner); [ -n \"$hosts\" ] && break; sleep 0.05; done; "
        // Turn 2, where the library loops, comes within a few milliseconds.
        "sleep 0.5; kill -KILL $runner; wait $runner; echo \"hosts: $hosts\"; sleep 0.5; "
        "for host in $hosts; do state=$(ps -o stat= -p $host | cut -c1); "
        "[ -n \"$state\" ] && [ \"$state\" != Z ] && echo \"alive: $host\"; done; true";
    const CommandOutcome outcome = runShell(script);
    EXPECT_NE(outcome.out.find("hosts: "), std::string::npos) << outcome.out;
    // An empty list after "hosts: " means pgrep never found a child, so the kill proved nothing.
    EXPECT_EQ(outcome.out.find("hosts: \n"), std::string::npos) << "the runner started no host: " << outcome.out;
    EXPECT_EQ(outcome.out.find("alive: "), std::string::npos) << outcome.out;
}

TEST(HostileLibraries, InProcessExitIsNeverASuccess)
{
    const std::string program = library("exit_zero");
    const CommandOutcome outcome = runShell("'" + RUNNER + "' --quiet --trust-native --seed " + std::to_string(SEED) +
                                            " " + duel(program, "exit"));
    // Status 3 keeps a library's exit(0) apart from both success and the sandboxed forfeit status
    // 4.
    EXPECT_EQ(outcome.exitCode, 3) << outcome.out;
    EXPECT_EQ(outcome.err,
              "krellix-run: Team Evil (" + program + ") ended the program in turn 2 before the game was over\n");
}

} // namespace
