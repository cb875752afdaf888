// Scripts written to harm the game: each is played in a real game against a
// well-behaved team, and must be contained with its documented message while
// the other team plays on, within bounds of time and memory.

#include "krellix/AngelScript.h"
#include "krellix/CompiledScript.h"
#include "krellix/GameSession.h"
#include "krellix/GameState.h"
#include "krellix/ScriptEngineHost.h"
#include "krellix/Tournament.h"

#include "support/SnapshotLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using krellix::ScriptEngineHost;

namespace {

namespace fs = std::filesystem;

// Relative paths, so the tests must run from the directory that holds tests/ and examples/.
const std::string SCRIPTS = "tests/data/scripts/";
const std::string STEADY = SCRIPTS + "steady.as";
constexpr int TURNS = 3;
// Generous bounds that still catch the faults (a stall of minutes, gigabytes).
constexpr std::chrono::seconds TIME_BOUND{20};
// Allowed growth of peak resident memory for one game: 400 MiB.
constexpr long long MEMORY_BOUND_BYTES = 400LL * 1024 * 1024;

// Peak resident memory since the last reset, from the kernel.
long long peakResidentBytes()
{
    // VmHWM is given in kB. substr(6) skips the label, and stoll skips the spaces and stops before
    // " kB". For example, "VmHWM:   2048 kB" gives 2097152 bytes. A missing line gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

long long residentBytes()
{
    // The first two fields of statm are total size and resident size, both in pages, so the
    // resident count is multiplied by the page size.
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void resetPeakResident()
{
    // On Linux, writing "5" to clear_refs resets the peak resident mark that peakResidentBytes
    // reads.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A folder of its own for each attack's files, removed afterwards.
class Scratch {
public:
    // The name includes the process id so separate test processes do not share a folder.
    // remove_all first clears whatever an earlier run left, and robot/ is where the hostile
    // programs go.
    explicit Scratch(const std::string& name)
        : root(fs::temp_directory_path() / ("krellix-hostile-" + name + "-" + std::to_string(getpid())))
    {
        fs::remove_all(root);
        fs::create_directories(root / "robot");
    }
    // Removes everything an attack created, including FIFOs, device nodes and links.
    ~Scratch() { fs::remove_all(root); }
    // Creates or truncates the file (its folder must already exist) and returns its full path for
    // use in game files and messages.
    std::string write(const std::string& relative, const std::string& text) const
    {
        std::ofstream(root / relative) << text;
        return (root / relative).string();
    }
    fs::path root;
};

std::string includer(const Scratch& scratch, const std::string& include)
{
    return scratch.write("robot/main.as",
                         "#include \"" + include + "\"\nvoid execute(RobotController& c) { c.moveAt(2); }\n");
}

struct Attack {
    const char* name;
    // Makes the hostile program in the scratch folder (or names a fixture) and returns its path.
    std::function<std::string(const Scratch&)> program;
    // Expected in the load error; empty when the script loads and is played.
    std::string loadError;
    // Expected on standard error or output while it plays; empty when it
    // must play without a word, and its robot then shows debugText.
    std::string diagnostic;
    std::string debugText;
};

// Ignores the scratch folder and names a script from the test data.
std::function<std::string(const Scratch&)> fixture(const std::string& file)
{
    return [file](const Scratch&) { return SCRIPTS + file; };
}

const std::vector<Attack>& attacks()
{
    // Built once and kept, so the row index used for each Scratch name stays stable. A row expects
    // a load error if loadError is set; otherwise, a diagnostic while it plays if that is set;
    // otherwise, silence and the given debugText. The numbers in the play messages, 500 ms and
    // 16777216 bytes, are the limits SetUp installs.
    static const std::vector<Attack> table = {
        {"nesting: thousands of parentheses", fixture("hostile_deep_parentheses.as"),
         "nested deeper than 100 levels at line 4", "", ""},
        {"nesting: twenty thousand nested ifs",
         [](const Scratch& s) {
             // Each of the 20000 lines is an if that governs the next one, so the final x++ sits
             // 20000 levels deep.
             std::string body;
             for (int i = 0; i < 20000; ++i)
                 body += "if (x > 0)\n";
             return s.write("robot/ifs.as",
                            "void execute(RobotController& c)\n{\n    int x = 1;\n" + body + "x++;\n}\n");
         },
         "Failed to load script ", "", ""},
        {"nested conditional expressions", fixture("hostile_nested_ternary.as"), "compiling it took longer than", "",
         ""},
        {"a script above the size bound",
         [](const Scratch& s) {
             // The empty file is extended to 2 MiB, above the 1048576-byte bound the message
             // names.
             const std::string path = s.write("robot/big.as", "");
             fs::resize_file(path, 2 * 1024 * 1024);
             return path;
         },
         "larger than 1048576 bytes", "", ""},
        {"include of a FIFO",
         [](const Scratch& s) {
             // A named pipe with no writer: opening it for reading would block.
             mkfifo((s.root / "robot/pipe.as").c_str(), 0600);
             return includer(s, "pipe.as");
         },
         "#include \"pipe.as\" at line 1 of ", "", ""},
        {"include of a device",
         [](const Scratch& s) {
             // As root a device node inside the folder; otherwise a link to one.
             if (mknod((s.root / "robot/zero.as").c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                 fs::create_symlink("/dev/zero", s.root / "robot/zero.as");
             // Whether it is a device node or a link, the include must be refused with the same
             // message.
             return includer(s, "zero.as");
         },
         "#include \"zero.as\" at line 1 of ", "", ""},
        {"include of a huge file",
         [](const Scratch& s) {
             // Extended to 1 GiB without writing any data, so the size check must refuse it before
             // reading.
             const std::string path = s.write("robot/huge.as", "");
             fs::resize_file(path, 1024LL * 1024 * 1024);
             return includer(s, "huge.as");
         },
         "are larger than 1048576 bytes", "", ""},
        {"include of a file outside the folder",
         [](const Scratch& s) {
             // secret.as sits in the scratch root, one level above robot/, and the include reaches
             // it with "..".
             s.write("secret.as", "void secret() {}\n");
             return includer(s, "../secret.as");
         },
         "#include \"../secret.as\" at line 1 of ", "", ""},
        {"include of a file nested too deeply",
         [](const Scratch& s) {
             // 500 parentheses on each side, far beyond the 100-level bound; the message must name
             // the included file.
             s.write("robot/deep.as",
                     "int deep() { return " + std::string(500, '(') + "1" + std::string(500, ')') + "; }\n");
             return includer(s, "deep.as");
         },
         "deep.as is nested deeper than 100 levels at line 1", "", ""},
        {"include by absolute path", [](const Scratch& s) { return includer(s, "/etc/passwd"); },
         "#include \"/etc/passwd\" at line 1 of ", "", ""},
        {"include through a link leading outside",
         [](const Scratch& s) {
             s.write("secret.as", "void secret() {}\n");
             // The link lies inside robot/ but points outside it, so a check of the name alone
             // would let it through.
             fs::create_symlink(s.root / "secret.as", s.root / "robot/inside.as");
             return includer(s, "inside.as");
         },
         "outside the folder", "", ""},
        {"straight-line heavy work", fixture("hostile_straight_line.as"), "", "ran past its time limit of 500 ms", ""},
        {"heavy built-ins in few rounds", fixture("hostile_heavy_builtins.as"), "", "ran past its time limit of 500 ms",
         ""},
        {"string doubling", fixture("hostile_string_doubling.as"), "", "bytes) may take", ""},
        {"a huge array", fixture("hostile_huge_array.as"), "", "asked for a block of 400000", ""},
        {"arrays until memory runs out", fixture("hostile_many_arrays.as"), "",
         "went over its memory quota of 16777216 bytes per call", ""},
        {"a resize loop", fixture("hostile_resize_loop.as"), "", "bytes) may take", ""},
        {"catching the quota's exception", fixture("hostile_catch_quota.as"), "", "bytes) may take", ""},
        {"a print flood", fixture("hostile_print_flood.as"), "", "print output cut: more than 50 lines or 4096 bytes",
         ""},
        {"an endless loop", fixture("endless_loop.as"), "", "used up its budget of 1000000 steps", ""},
        {"endless recursion", fixture("endless_recursion.as"), "", "Stack overflow", ""},
        {"an opCmp that lies to the sort", fixture("hostile_lying_opcmp.as"), "", "", "sorted 200"},
        // The resize is refused inside opCmp, the sort ends, the array keeps its length.
        {"an opCmp that empties the array it sorts", fixture("hostile_sort_mutation.as"), "", "", "sorted 100"},
    };
    return table;
}

// Hostile is listed first and Steady second, which is why the steady team's id is 1 in the main
// test.
std::string gameFor(const Scratch& scratch, const std::string& hostile)
{
    return scratch.write("game.txt", "config examples/configs/standard.cfg\n"
                                     "team Hostile " +
                                         hostile + "\nteam Steady " + STEADY + "\nrmap 12 8 2 0\n");
}

// Every turn, every robot of the steady team ran its program.
void expectSteadyPlayedEveryTurn(const krellix::test::SnapshotLog& log, std::int32_t steadyTeam)
{
    // Each frame must hold at least one steady robot, and every one of them must show "steady" as
    // its debug text, whatever the hostile team did that turn.
    ASSERT_GE(log.frames.size(), static_cast<std::size_t>(TURNS));
    for (const krellix::GameState& frame : log.frames) {
        int steadyRobots = 0;
        for (const krellix::RobotState& robot : frame.getRobots()) {
            if (robot.getTeamId() != steadyTeam)
                continue;
            ++steadyRobots;
            EXPECT_EQ(robot.getDebugText(), "steady") << "turn " << frame.getIteration();
        }
        EXPECT_GT(steadyRobots, 0) << "turn " << frame.getIteration();
    }
}

// Script limits are static in ScriptEngineHost. SetUp saves the current values and installs
// tighter ones, and TearDown restores them so other tests see the original limits.
class HostileScripts : public testing::Test {
protected:
    void SetUp() override
    {
        budget = ScriptEngineHost::getStepBudget();
        timeLimit = ScriptEngineHost::getTimeLimitMs();
        compileLimit = ScriptEngineHost::getCompileTimeLimitMs();
        callMemory = ScriptEngineHost::getCallMemory();
        ScriptEngineHost::setStepBudget(ScriptEngineHost::DEFAULT_STEP_BUDGET);
        // Fresh pages cost time: a smaller quota keeps the rows within the time limit.
        ScriptEngineHost::setCallMemory(16 * 1024 * 1024);
        // 500 ms and 3000 ms match the limits quoted in the expected messages.
        ScriptEngineHost::setTimeLimitMs(500);
        ScriptEngineHost::setCompileTimeLimitMs(3000);
    }
    void TearDown() override
    {
        ScriptEngineHost::setStepBudget(budget);
        ScriptEngineHost::setTimeLimitMs(timeLimit);
        ScriptEngineHost::setCompileTimeLimitMs(compileLimit);
        ScriptEngineHost::setCallMemory(callMemory);
    }

private:
    long long budget = 0;
    long long timeLimit = 0;
    long long compileLimit = 0;
    long long callMemory = 0;
};

TEST_F(HostileScripts, EachAttackIsContainedAndTheOtherTeamPlaysOn)
{
    for (const Attack& attack : attacks()) {
        SCOPED_TRACE(attack.name);
        // The row's index in the table names its scratch folder, so each row gets a fresh one.
        Scratch scratch(std::to_string(&attack - attacks().data()));
        const std::string program = attack.program(scratch);
        const std::string gameFile = gameFor(scratch, program);

        // The peak is reset and the resident size read just before the game, so `grown` measures
        // only this game's rise.
        resetPeakResident();
        const long long residentBefore = residentBytes();
        const auto start = std::chrono::steady_clock::now();
        krellix::GameSession session(0);
        session.setLog(nullptr);
        // Seed 11 must appear in the culprit line, as checked below.
        session.setPlacementSeed(11);
        krellix::test::SnapshotLog log;
        // Both streams are captured so the diagnostics can be searched and kept out of the test's
        // own output.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::string loadError;
        // A failure at load or during play both land in loadError; rows that play must leave it
        // empty.
        try {
            session.load(gameFile);
            session.addListener(&log);
            session.playToEnd(TURNS);
        } catch (const std::runtime_error& error) {
            loadError = error.what();
        }
        const std::string output = testing::internal::GetCapturedStdout();
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const long long grown = peakResidentBytes() - residentBefore;
        // Prints one line of time and memory per attack, so the bounds can be tuned.
        std::printf("[ %-45s ] %6.2f s, peak resident +%lld MiB\n", attack.name,
                    std::chrono::duration<double>(elapsed).count(), grown / (1024 * 1024));

        EXPECT_LT(elapsed, TIME_BOUND);
        EXPECT_LT(grown, MEMORY_BOUND_BYTES);
        if (!attack.loadError.empty()) {
            // rfind at position 0 checks a prefix: the error must start with "Failed to load
            // script" and the program's path.
            EXPECT_EQ(loadError.rfind("Failed to load script " + program, 0), 0u) << loadError;
            EXPECT_NE(loadError.find(attack.loadError), std::string::npos) << loadError;
            // The game goes on without the script: the other team's game loads and plays.
            const std::string steadyGame =
                scratch.write("steady.txt", "config examples/configs/standard.cfg\nteam Steady " + STEADY +
                                                "\nteam Other bot\nrmap 12 8 2 0\n");
            krellix::GameSession next(1);
            next.setLog(nullptr);
            next.load(steadyGame);
            krellix::test::SnapshotLog nextLog;
            next.addListener(&nextLog);
            next.playToEnd(TURNS);
            expectSteadyPlayedEveryTurn(nextLog, 0);
            continue;
        }
        ASSERT_EQ(loadError, "");
        // The diagnostic may go to either stream, so both are searched together.
        const std::string said = diagnostics + output;
        if (attack.diagnostic.empty()) {
            EXPECT_EQ(diagnostics, "");
            // A silent row must leave its text on the first robot of the last frame.
            EXPECT_EQ(log.frames.back().getRobots().front().getDebugText(), attack.debugText);
        } else {
            // The message is cut at 2000 characters so a flood of output does not swamp the
            // failure report.
            EXPECT_NE(said.find(attack.diagnostic), std::string::npos) << said.substr(0, 2000);
            // The culprit is named: team, program, robot, turn and seed.
            EXPECT_NE(said.find("Team Hostile (" + program + ") robot "), std::string::npos) << said.substr(0, 2000);
            EXPECT_NE(said.find(", seed 11"), std::string::npos);
        }
        expectSteadyPlayedEveryTurn(log, 1);
    }
}

// The same failure every turn is said once, then counted.
TEST_F(HostileScripts, ARepeatedFailureIsSaidOnceThenCounted)
{
    Scratch scratch("repeat");
    const std::string program = SCRIPTS + "divide_by_zero.as";
    krellix::GameSession session(0);
    session.setLog(nullptr);
    session.setPlacementSeed(3);
    session.load(gameFor(scratch, program));
    testing::internal::CaptureStderr();
    // Forty turns of the same division by zero produce one first line, a count after 10 repeats
    // and a closing total, which is 3 to 5 lines in all.
    session.playToEnd(40);
    // stop is called before reading the capture, so the end-of-game total is inside it.
    session.stop();
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    for (char c : diagnostics)
        lines += c == '\n';
    EXPECT_EQ(diagnostics.find("Team Hostile (" + program + ") robot 0, turn 0, seed 3: script exception at "), 0u)
        << diagnostics;
    EXPECT_NE(diagnostics.find("the same failure repeated 10 more times"), std::string::npos) << diagnostics;
    // The first line, the counts after 10, 100, ... repeats and the total at the game's end.
    EXPECT_GE(lines, 3u) << diagnostics;
    EXPECT_LE(lines, 5u) << diagnostics;
}

// Output within the cap of every call still ends at the cap of the game.
TEST_F(HostileScripts, PrintIsCappedPerGame)
{
    Scratch scratch("chatter");
    const std::string program = SCRIPTS + "print_chatter.as";
    krellix::GameSession session(0);
    session.setLog(nullptr);
    session.setPlacementSeed(5);
    session.load(gameFor(scratch, program));
    testing::internal::CaptureStdout();
    session.playToEnd(300);
    session.stop();
    const std::string output = testing::internal::GetCapturedStdout();
    std::size_t lines = 0;
    for (char c : output)
        lines += c == '\n';
    const std::string notice = ": print output cut: more than 10000 lines or 1048576 bytes in this game; scripts "
                               "print nothing more in it\n";
    // The game cap is 10000 lines, and the notice adds the 10001st.
    EXPECT_EQ(lines, 10001u);
    ASSERT_GE(output.size(), notice.size());
    EXPECT_EQ(output.substr(output.size() - notice.size()), notice);
    // rfind starts before the final newline, so +1 gives the start of the last line, which must
    // name the culprit.
    EXPECT_EQ(output.find("Team Hostile (" + program + ") robot "), output.rfind('\n', output.size() - 2) + 1);
}

// A script that keeps the compiler busy holds up no other game's load.
TEST_F(HostileScripts, ASlowCompileHoldsUpNoOtherLoad)
{
    std::atomic<bool> slowDone{false};
    // This script hits the compile time limit in the attack table, so its compile is expected to
    // run for seconds and then throw.
    std::thread slow([&slowDone] {
        try {
            krellix::AngelScript script(SCRIPTS + "hostile_nested_ternary.as");
        } catch (const std::runtime_error&) {
        }
        slowDone = true;
    });
    // A 300 ms head start makes sure the slow compile is under way before the timed load begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    {
        Scratch scratch("beside");
        krellix::AngelScript other(
            scratch.write("robot/fresh.as", "void execute(RobotController& c) { c.moveAt(3); }\n"));
        EXPECT_TRUE(other.isValid());
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // If the slow compile had already ended, the fast load would prove nothing about waiting.
    EXPECT_FALSE(slowDone.load()) << "the slow compile ended first; the test shows nothing";
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    std::printf("a load beside a hostile compile took %.0f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
    slow.join();
}

// Stop takes effect within a second whatever the scripts do.
TEST_F(HostileScripts, StopEndsTheGameWithinASecondWhateverTheScriptsDo)
{
    // A 60 s time limit and a huge step budget mean no limit ends the scripts within the test;
    // only stop can.
    ScriptEngineHost::setTimeLimitMs(60000);
    for (const char* file : {"hostile_heavy_builtins.as", "hostile_straight_line.as", "endless_loop.as"}) {
        SCOPED_TRACE(file);
        Scratch scratch("stop");
        ScriptEngineHost::setStepBudget(1000000000000LL);
        krellix::GameSession session(0);
        session.setLog(nullptr);
        session.load(gameFor(scratch, SCRIPTS + file));
        testing::internal::CaptureStderr();
        session.start();
        // The game runs for 300 ms, so the scripts are busy when stop is called.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto stopAt = std::chrono::steady_clock::now();
        session.stop();
        const auto waited = std::chrono::steady_clock::now() - stopAt;
        // The captured output is read only to end the capture and is then discarded.
        testing::internal::GetCapturedStderr();
        EXPECT_LT(waited, std::chrono::seconds(1));
        std::printf("stop beside %s took %.0f ms\n", file, std::chrono::duration<double, std::milli>(waited).count());
    }
}

// A tournament with a hostile team finishes every game.
TEST_F(HostileScripts, ATournamentWithAHostileScriptFinishesEveryGame)
{
    Scratch scratch("tournament");
    krellix::TournamentSettings settings;
    settings.gameFiles = {gameFor(scratch, SCRIPTS + "hostile_many_arrays.as")};
    settings.gamesPerFile = 4;
    settings.jobs = 2;
    settings.maxTurns = 4;
    // Compiled scripts still in use are counted before and after, which shows the tournament
    // released every one it kept.
    const std::size_t compiledBefore = krellix::CompiledScript::countInUse();
    krellix::Tournament tournament(settings);
    testing::internal::CaptureStderr();
    const auto games = tournament.run();
    testing::internal::GetCapturedStderr();
    // The compiled script was kept for the tournament and released after it.
    EXPECT_EQ(krellix::CompiledScript::countInUse(), compiledBefore);
    ASSERT_EQ(games.size(), 4u);
    for (const krellix::TournamentGame& game : games) {
        // Each of the 4 games must run all 4 turns to a draw; on failure, game.error is shown.
        EXPECT_EQ(game.outcome, krellix::TournamentGame::Outcome::Draw) << game.error;
        EXPECT_EQ(game.result.turns, 4);
    }
}

} // namespace

namespace {

// Scripts loaded on two threads at once, as the games of a tournament load
// theirs: a load's trial compile must never wait on the other's build.
TEST_F(HostileScripts, ScriptsLoadedSideBySideAreNeverRefused)
{
    // A longer compile limit means only a refusal caused by contention between the threads can
    // fail this test.
    ScriptEngineHost::setCompileTimeLimitMs(5000);
    Scratch scratch("side-by-side");
    // Each script has 150 functions with its own number built in, so every file differs and must
    // be compiled on its own.
    const auto scriptNumbered = [&](const std::string& thread, int number) {
        std::string text;
        for (int f = 0; f < 150; ++f)
            text += "int f" + std::to_string(f) + "(int x) { array<int> a = {x, " + std::to_string(number) +
                    "}; if (x > 3) { return a[0] * (x + " + std::to_string(f) + "); } return a[1] - x; }\n";
        text += "void execute(RobotController& c) { c.moveAt(f1(2) % 6); }\n";
        return scratch.write("robot/" + thread + std::to_string(number) + ".as", text);
    };
    std::atomic<int> refused{0};
    std::string firstRefusal;
    std::mutex refusalMutex;
    // Each thread loads 25 scripts. The mutex guards firstRefusal, and the first message is kept
    // for the failure report.
    const auto load = [&](const std::string& thread) {
        for (int n = 0; n < 25; ++n) {
            try {
                krellix::AngelScript script(scriptNumbered(thread, n));
            } catch (const std::runtime_error& error) {
                std::lock_guard<std::mutex> guard(refusalMutex);
                if (refused++ == 0)
                    firstRefusal = error.what();
            }
        }
    };
    std::thread a(load, "a");
    std::thread b(load, "b");
    a.join();
    b.join();
    EXPECT_EQ(refused.load(), 0) << firstRefusal;
}

} // namespace
