/*
 * Drives AngelScript robot programs through real turns on small boards and checks what they leave:
 * memory slots, intents, stderr diagnostics, call reports and game-state snapshots. Helpers
 * flatten the C++ view of robots and bases into int vectors to compare with what scripts wrote to
 * memory, write throwaway script files, and put back the host's step budget and time limit. Those
 * limits are set through static calls, so tests that change them restore them, with a LimitsGuard
 * or by hand. Cases cover compile rules, module sharing, includes, script exceptions, step
 * budgets, memory quotas, time limits, stopping, debug text and the engine's message lines.
 */
#include "krellix/AngelScript.h"
#include "krellix/CompiledScript.h"
#include "krellix/GameState.h"
#include "krellix/Random.h"
#include "krellix/RunControl.h"
#include "krellix/ScriptEngineHost.h"
#include "krellix/ScriptMessage.h"
#include "krellix/ScriptRobotController.h"
#include "krellix/TurnResolver.h"

#include "support/Board.h"

#include <angelscript.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using krellix::Coord;
using krellix::ScriptEngineHost;
using krellix::test::Board;

namespace {

// A relative path, so the tests expect to run from the folder that holds tests/data.
const std::string SCRIPTS = "tests/data/scripts/";

// Ten values, so a run of memory slots can be checked with one comparison: the coord packed as
// x*1000+y ((3,7) gives 3007), then the nine other Object answers with bools as 0 or 1.
std::vector<int> objectFacts(const krellix::Object& o)
{
    return {o.getCoord().getX() * 1000 + o.getCoord().getY(),
            o.getTeamId(),
            o.isEnemy(),
            o.isNeutral(),
            o.getDistanceTo(),
            o.isInViewRange(),
            o.isInShootRange(),
            o.isInTransmitRange(),
            o.getHitpoints(),
            o.getMaxHitpoints()};
}

// Sixteen values: the ten Object ones, then the five Robot numbers and canShoot.
std::vector<int> robotFacts(const krellix::Robot& r)
{
    std::vector<int> facts = objectFacts(r);
    facts.insert(facts.end(), {r.getWeaponCooldown(), r.getMaxWeaponCooldown(), r.getViewDistance(),
                               r.getShootDistance(), r.getTransmitDistance(), r.canShoot()});
    return facts;
}

// Thirteen values; here isActive comes after the two cooldowns.
std::vector<int> baseFacts(const krellix::Base& b)
{
    std::vector<int> facts = objectFacts(b);
    facts.insert(facts.end(), {b.getConstructionCooldown(), b.getMaxConstructionCooldown(), b.isActive()});
    return facts;
}

// Reads count slots starting at first, asking getMemory afresh for each.
std::vector<int> memorySlots(const krellix::GameRobot* robot, int first, int count)
{
    std::vector<int> values;
    for (int i = first; i < first + count; ++i)
        values.push_back(robot->getMemory()->read(i));
    return values;
}

// The section name the compiler gives a script file: its absolute path.
std::string sourcePath(const std::string& path)
{
    // Diagnostics place an error at this absolute form, while the team label keeps the path as
    // given.
    return std::filesystem::absolute(path).string();
}

// Runs the script for team 0 and, if given, another for team 1, through one real turn.
void playTurn(Board& board, krellix::AngelScript& upper, krellix::AngelScript* lower = nullptr)
{
    // Team 0 (capital letters on the board) runs upper; team 1 (lower-case) runs lower, or keeps
    // what the board set when lower is null. upper is held by reference, so it must outlive the
    // turn, which ends before playTurn returns.
    board.setProgram(0, [&upper](krellix::RobotController* c) { upper.execute(c); });
    if (lower)
        board.setProgram(1, [lower](krellix::RobotController* c) { lower->execute(c); });
    // Only playTurn runs; callers then read the intents it recorded and the last-call report.
    krellix::TurnResolver(&board.getWorld()).playTurn();
}

// A source file written for one test, removed afterwards.
class ScratchScript {
public:
    // Lives in the test temp folder as krellix_<name>.as.
    ScratchScript(const std::string& name, const std::string& source)
        : path(testing::TempDir() + "krellix_" + name + ".as")
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any load.
        std::ofstream(path) << source;
    }
    // A failed removal is ignored.
    ~ScratchScript() { std::remove(path.c_str()); }
    const std::string path;
};

// Restores the host's limits when a test has changed them.
class LimitsGuard {
public:
    // Saves the step budget and time limit only; memory quotas are not covered, so
    // MemoryQuotasPerCallAndPerTeam restores those itself.
    LimitsGuard() : budget(ScriptEngineHost::getStepBudget()), timeLimit(ScriptEngineHost::getTimeLimitMs()) {}
    // Runs on every exit from the test body, including the early return of a failed ASSERT.
    ~LimitsGuard()
    {
        ScriptEngineHost::setStepBudget(budget);
        ScriptEngineHost::setTimeLimitMs(timeLimit);
    }

private:
    long long budget;
    long long timeLimit;
};

TEST(AngelScript, EveryRegisteredOperationCompilesAndReachesItsHostOperation)
{
    // 'A' is team 0's robot, 'b' team 1's, and '*' a base at column 2.
    Board board(R"(
        A b * .
         . . . .
    )");
    // Distinct values, so a fact read from the wrong getter shows up as a mismatch.
    krellix::RobotConfig& config = board.robotConfig(0);
    config.setViewDistance(5);
    config.setShootDistance(3);
    config.setTransmitDistance(7);
    config.setWeaponCooldown(4);
    config.setHitpoints(9);
    krellix::GameRobot* robot = board.robot('A');
    // A 64-slot message with 42 in slot 0 is delivered before the turn, so the script has one
    // message to read.
    krellix::ScriptMessage received(64);
    received.write(0, 42);
    robot->receiveMessage(received);

    // Compiling must print nothing to stderr, not even a warning.
    testing::internal::CaptureStderr();
    krellix::AngelScript script(SCRIPTS + "api_tour.as");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(script.isValid());

    // Seeding again after the turn yields expectedRandom, the first number after seed 11, which
    // slot 25 must hold.
    krellix::seedRandom(11);
    testing::internal::CaptureStdout();
    playTurn(board, script);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tour 3\n\n");
    krellix::seedRandom(11);
    const int expectedRandom = krellix::nextRandom();

    // The same questions asked through the C++ interface after the script ran.
    krellix::ScriptRobotController controller(robot, board.getWorld().getMap().get());
    const krellix::Robot* enemy = controller.getRobotInView(0);
    const krellix::Base* base = controller.getBaseInView(0);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(base, nullptr);

    EXPECT_EQ(memorySlots(robot, 0, 10), (std::vector<int>{3, 4, 3, 4, 11, 22, 1, 2, krellix::DIR_E, 78}));
    EXPECT_EQ(memorySlots(robot, 10, 5), (std::vector<int>{1, 1, 1, 64 * 1000 + 42, 4299}));
    EXPECT_EQ(memorySlots(robot, 17, 3), (std::vector<int>{10, base->getHitpoints(), 10}));
    EXPECT_EQ(memorySlots(robot, 20, 6),
              (std::vector<int>{1, 0, controller.canMoveAt(krellix::DIR_E), 1, 0, expectedRandom}));
    // Slots 30..45, 50..65, 70..82 and 90..99 hold the script's answers for itself, the enemy, the
    // base and the base asked as an Object.
    EXPECT_EQ(memorySlots(robot, 30, 16), robotFacts(controller));
    EXPECT_EQ(memorySlots(robot, 50, 16), robotFacts(*enemy));
    EXPECT_EQ(memorySlots(robot, 70, 13), baseFacts(*base));
    EXPECT_EQ(memorySlots(robot, 90, 10), objectFacts(*base));

    // The intents the script left: a shot at b's cell, a transmission, and 99 in slot 1 of its own
    // message.
    EXPECT_TRUE(robot->isShooting());
    EXPECT_EQ(robot->getShootCoord(), board.robot('b')->getCoord());
    EXPECT_TRUE(robot->isTransmitting());
    EXPECT_EQ(robot->getOwnMessage()->read(1), 99);
}

TEST(AngelScript, CastsAreCheckedDownwardsAndFreeUpwards)
{
    Board board(R"(
        A b * .
    )");
    krellix::AngelScript script(SCRIPTS + "casts.as");
    playTurn(board, script);
    // Each slot is one cast of the script holding as expected.
    EXPECT_EQ(memorySlots(board.robot('A'), 0, 10), std::vector<int>(10, 1));
}

// The engine hands a returned view to a const Object@ &in parameter without
// the registered conversion, so each view must be an Object at its own address.
TEST(AngelScript, ViewsPassedStraightToObjectParametersAnswerAsObjects)
{
    krellix::RobotConfig upper;
    upper.setHitpoints(4);
    krellix::RobotConfig lower;
    lower.setHitpoints(7);
    lower.setShootDistance(6);
    Board board(R"(
        A b * .
    )",
                upper, lower);
    const int baseHitpoints = board.baseAt(Board::at(0, 2))->getHitpoints();
    krellix::AngelScript script(SCRIPTS + "views_as_objects.as");
    testing::internal::CaptureStderr();
    playTurn(board, script);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Expected values are built from the configured hitpoints, 4 for team 0 and 7 for team 1, and
    // the base's read before the turn, so an answer from the wrong object changes them.
    const int enemy = 1000 + 7 * 10 + 1;
    const int base = 2000 + baseHitpoints * 10;
    const int self = 4 * 10;
    EXPECT_EQ(memorySlots(board.robot('A'), 0, 10),
              (std::vector<int>{enemy, base, enemy, base, self, enemy, base, 1, 1, 6}));
}

TEST(AngelScript, ScriptsThatBreakTheRulesDoNotCompile)
{
    struct Case {
        const char* name;
        const char* source;
    };
    // Each source breaks one rule the host enforces and must fail to build, with a compiler error
    // naming the file.
    const Case cases[] = {
        {"global_variable", "int turns = 0;\nvoid execute(RobotController& c) { turns++; }\n"},
        // No other place keeps a value from one call to the next, so calls can share a module.
        {"constant_global_array", "const array<int> kept = {0};\nvoid execute(RobotController& c) { }\n"},
        {"namespace_variable", "namespace keep { int turns = 0; }\nvoid execute(RobotController& c) { }\n"},
        {"global_handle", "class Box { int n; }\nBox@ box = Box();\nvoid execute(RobotController& c) { }\n"},
        {"robot_by_value", "void execute(RobotController& c) { Robot r; }\n"},
        {"message_created", "void execute(RobotController& c) { Message@ m = Message(); }\n"},
        {"view_assigned_by_value", "void execute(RobotController& c) { c.getMemory() = c.getOwnMessage(); }\n"},
    };
    for (const Case& broken : cases) {
        SCOPED_TRACE(broken.name);
        // One scratch file per case, removed when the iteration ends.
        ScratchScript file(broken.name, broken.source);
        testing::internal::CaptureStderr();
        try {
            krellix::AngelScript script(file.path);
            ADD_FAILURE() << "compiled";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Failed to build module for " + file.path);
        }
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        // The path followed by '(' shows the error carries a row and column.
        EXPECT_NE(diagnostics.find(file.path + "("), std::string::npos) << diagnostics;
        EXPECT_NE(diagnostics.find(") : ERR  : "), std::string::npos) << diagnostics;
    }
}

TEST(AngelScript, LoadFailuresNameThePath)
{
    struct Case {
        const char* file;
        const char* error;
        const char* diagnostic;
    };
    // One case per stage: the file can't be read, the source doesn't build, or execute with the
    // expected signature is missing; the last prints nothing to stderr.
    const Case cases[] = {
        {"missing.as", "Failed to load script ", " : ERR  : "},
        {"syntax_error.as", "Failed to build module for ", "syntax_error.as(4, 1) : ERR  : "},
        {"no_entry.as", "Failed to find function 'void execute(RobotController&)' in ", ""},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.file);
        const std::string path = SCRIPTS + failure.file;
        testing::internal::CaptureStderr();
        try {
            krellix::AngelScript script(path);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), failure.error + path);
        }
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        // An empty expected diagnostic means stderr must stay empty.
        if (*failure.diagnostic == '\0') {
            EXPECT_EQ(diagnostics, "");
        } else {
            EXPECT_NE(diagnostics.find(failure.diagnostic), std::string::npos) << diagnostics;
        }
    }
}

// Scripts keep nothing between calls, so programs loaded from the same file
// and content share one module; an edited file compiles anew, and a module
// no program uses any more is discarded.
TEST(AngelScript, LoadsOfTheSameContentShareOneModule)
{
    ScratchScript file("shared", "void execute(RobotController& c) { c.moveAt(2); }\n");
    // Counted from a baseline, since modules loaded by other tests may still be in use.
    const std::size_t before = krellix::CompiledScript::countInUse();
    std::string firstModule;
    {
        krellix::AngelScript first(file.path);
        krellix::AngelScript second(file.path);
        firstModule = first.getModuleName();
        EXPECT_EQ(second.getModuleName(), firstModule);
        // Two loads of unchanged content add one module.
        EXPECT_EQ(krellix::CompiledScript::countInUse(), before + 1);

        // New content at the same path must give a different module, leaving two in use.
        std::ofstream(file.path) << "void execute(RobotController& c) { c.moveAt(5); }\n";
        krellix::AngelScript edited(file.path);
        EXPECT_NE(edited.getModuleName(), firstModule);
        EXPECT_EQ(krellix::CompiledScript::countInUse(), before + 2);
    }
    // Leaving the block destroys all three programs; the count returns to the baseline and the
    // first module is gone from the engine.
    EXPECT_EQ(krellix::CompiledScript::countInUse(), before);
    EXPECT_EQ(ScriptEngineHost::instance().getEngine()->GetModule(firstModule.c_str()), nullptr);
}

// Includes are read from the including file's own folder and its
// subfolders; each file is compiled once however often it is included.
TEST(AngelScript, IncludesComeFromTheIncludingFilesFolder)
{
    namespace fs = std::filesystem;
    // Cleared first so files left by an earlier run cannot change the result.
    const fs::path root = fs::path(testing::TempDir()) / "krellix-includes";
    fs::remove_all(root);
    fs::create_directories(root / "robot/lib/deeper");
    // Writes a file under root and returns its full path.
    const auto write = [&root](const std::string& name, const std::string& text) {
        std::ofstream(root / name) << text;
        return (root / name).string();
    };
    write("robot/common.as", "int east() { return 2; }\n");
    write("robot/lib/deeper/step.as", "void step(RobotController& c, int d) { c.moveAt(d); }\n");
    // moves.as includes a file from its own subfolder, resolved from lib, not from main.as's
    // folder.
    write("robot/lib/moves.as", "#include \"deeper/step.as\"\n");
    // common.as is included twice under two spellings, and the load must still succeed.
    const std::string main = write("robot/main.as", "#include \"common.as\"\n#include \"lib/moves.as\"\n"
                                                    "#include \"./common.as\"\n"
                                                    "void execute(RobotController& c) { step(c, east()); }\n");
    krellix::AngelScript script(main);
    Board board(R"(
        A . .
    )");
    playTurn(board, script);
    // execute reaches step and east through two levels of includes; the recorded move must be one
    // cell east.
    EXPECT_EQ(board.robot('A')->getMoveCoord(), board.robot('A')->getCoord().atDirection(krellix::DIR_E));

    // A file may not reach up out of its own folder, even into the main script's.
    write("robot/lib/moves.as", "#include \"../common.as\"\n");
    try {
        krellix::AngelScript refused(main);
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
        // The error names the main script, the include and its line, and both the including file
        // and its folder in canonical form.
        EXPECT_EQ(std::string(error.what()), "Failed to load script " + main +
                                                 ": #include \"../common.as\" at line 1 of " +
                                                 fs::canonical(root / "robot/lib/moves.as").string() +
                                                 ": outside the folder " + fs::canonical(root / "robot/lib").string());
    }
    fs::remove_all(root);
}

TEST(AngelScript, ScriptExceptionIsOneLineAndTheNextRobotStillRuns)
{
    struct Case {
        const char* file;
        int line;
        const char* text;
    };
    const Case cases[] = {
        {"divide_by_zero.as", 5, "Divide by zero"},
        // A host operation's error becomes the script's exception, with its text.
        {"negative_index.as", 4, "negative index -1"},
        // Recursion that never ends runs out of script stack, not of memory.
        {"endless_recursion.as", 3, "Stack overflow"},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.file);
        // Two team-0 robots, A first and B later, both running the failing script.
        Board board(R"(
            A . . . B .
        )");
        const std::string path = SCRIPTS + failing.file;
        krellix::AngelScript script(path);
        testing::internal::CaptureStderr();
        playTurn(board, script);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        // Said once for the team; the second robot's same failure is counted, not repeated.
        EXPECT_EQ(diagnostics, "Team upper (" + path + ") robot 0, turn 0, seed 0: script exception at " +
                                   sourcePath(path) + " line " + std::to_string(failing.line) + ": " + failing.text +
                                   "\n");
        // Both robots keep an eastward move, so A's exception neither drops what A recorded nor
        // stops B's call.
        for (char letter : {'A', 'B'}) {
            EXPECT_TRUE(board.robot(letter)->isMoving());
            EXPECT_EQ(board.robot(letter)->getMoveCoord(), board.robot(letter)->getCoord().atDirection(krellix::DIR_E));
        }
    }
}

TEST(AngelScript, StepBudgetCutsAnEndlessLoopAndTheTurnGoesOn)
{
    LimitsGuard limits;
    // A small budget so the endless loop is cut quickly.
    ScriptEngineHost::setStepBudget(10000);
    Board board(R"(
        A . . . . b .
    )");
    const std::string path = SCRIPTS + "endless_loop.as";
    krellix::AngelScript looping(path);
    krellix::AngelScript walking(SCRIPTS + "walk_east.as");

    testing::internal::CaptureStderr();
    // Team 0 loops; team 1, robot b, walks.
    playTurn(board, looping, &walking);
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    EXPECT_EQ(diagnostics, "Team upper (" + path + ") robot 0, turn 0, seed 0: used up its budget of 10000 steps at " +
                               sourcePath(path) + " line 6; its robot keeps the intents recorded so far\n");
    // Both moving: the cut robot keeps its earlier intent and the other team's robot still played.
    EXPECT_TRUE(board.robot('A')->isMoving());
    EXPECT_TRUE(board.robot('b')->isMoving());
    // The report is about the last call on this thread: the walking robot's.
    EXPECT_FALSE(krellix::AngelScript::lastCallHitBudget());
    EXPECT_GT(krellix::AngelScript::getLastStepCount(), 0);
    EXPECT_LT(krellix::AngelScript::getLastStepCount(), 10);
}

TEST(AngelScript, BudgetReportOfACutCall)
{
    LimitsGuard limits;
    ScriptEngineHost::setStepBudget(5000);
    Board board(R"(
        A . .
    )");
    krellix::AngelScript looping(SCRIPTS + "endless_loop.as");
    testing::internal::CaptureStderr();
    // A single robot, so the last call on this thread is the loop's.
    playTurn(board, looping);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(krellix::AngelScript::lastCallHitBudget());
    // A cut call reports exactly the budget as its steps.
    EXPECT_EQ(krellix::AngelScript::getLastStepCount(), 5000);
    EXPECT_FALSE(krellix::AngelScript::getLastCallReport().timedOut);
}

// The array type sorts in O(n log n) with the results it always gave, and
// refuses a range past the array's end.
TEST(AngelScript, ArraysSortCorrectlyAndRefuseRangesPastTheirEnd)
{
    Board board(R"(
        A . .
    )");
    const std::string path = SCRIPTS + "array_sorting.as";
    krellix::AngelScript script(path);
    testing::internal::CaptureStderr();
    playTurn(board, script);
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    // Each of the eight slots is one check the script made; the refused range shows up on stderr
    // as an index error.
    EXPECT_EQ(memorySlots(board.robot('A'), 0, 8), std::vector<int>(8, 1));
    EXPECT_NE(diagnostics.find("Index out of bounds"), std::string::npos) << diagnostics;
}

// Whichever quota is smaller ends the call, and the message says which.
TEST(AngelScript, MemoryQuotasPerCallAndPerTeam)
{
    struct Case {
        long long callBytes;
        long long teamBytes;
        const char* said;
    };
    // First case: the per-call quota of 8 × 1024 × 1024 = 8388608 bytes is the smaller; second:
    // the per-team quota of 4 × 1024 × 1024 = 4194304.
    const Case cases[] = {
        {8 * 1024 * 1024, 256 * 1024 * 1024, "went over its memory quota of 8388608 bytes per call"},
        {64 * 1024 * 1024, 4 * 1024 * 1024, "went over its memory quota of 4194304 bytes per team"},
    };
    // Memory quotas are saved here and restored by hand after the loop.
    const long long callMemory = ScriptEngineHost::getCallMemory();
    const long long teamMemory = ScriptEngineHost::getTeamMemory();
    // One program loaded once and played on a fresh board for each quota.
    krellix::AngelScript script(SCRIPTS + "hostile_many_arrays.as");
    for (const Case& quota : cases) {
        SCOPED_TRACE(quota.said);
        ScriptEngineHost::setCallMemory(quota.callBytes);
        ScriptEngineHost::setTeamMemory(quota.teamBytes);
        Board board(R"(
            A . .
        )");
        testing::internal::CaptureStderr();
        playTurn(board, script);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_NE(diagnostics.find(quota.said), std::string::npos) << diagnostics;
        const krellix::ScriptCallReport& report = krellix::AngelScript::getLastCallReport();
        EXPECT_TRUE(report.overMemory);
        // The reported peak must lie between half the smaller quota and the quota itself, so the
        // call was cut near its limit.
        EXPECT_LE(report.peakMemory, std::min(quota.callBytes, quota.teamBytes));
        EXPECT_GT(report.peakMemory, std::min(quota.callBytes, quota.teamBytes) / 2);
        // The cut robot still moves, so the intents it recorded before the cut stand.
        EXPECT_TRUE(board.robot('A')->isMoving());
    }
    ScriptEngineHost::setCallMemory(callMemory);
    ScriptEngineHost::setTeamMemory(teamMemory);
    // A zero per-call quota is refused.
    EXPECT_THROW(ScriptEngineHost::setCallMemory(0), std::invalid_argument);
}

TEST(AngelScript, DebugTextReachesTheTurnsSnapshotAndLastsOneTurn)
{
    // The robot stands at column 1, the column the first text names.
    Board board(R"(
        . A .
    )");
    krellix::AngelScript script(SCRIPTS + "debug_text.as");
    board.setProgram(0, [&script](krellix::RobotController* c) { script.execute(c); });
    krellix::TurnResolver resolver(&board.getWorld());
    std::vector<std::string> texts;
    // Each turn is played, snapshotted under its number, then ended before the next.
    for (int turn = 0; turn < 3; ++turn) {
        resolver.playTurn();
        texts.push_back(krellix::GameState(board.getWorld(), turn).getRobots().at(0).getDebugText());
        resolver.endTurn();
    }
    std::string abc;
    // "abc" repeated 86 times is 258 characters; cut to 256 it is the second turn's expected text,
    // ending in "ab".
    while (abc.size() < 256)
        abc += "abc";
    abc.resize(256);
    // The third turn's empty text shows an earlier turn's text is not carried over.
    EXPECT_EQ(texts, (std::vector<std::string>{"first turn at column 1", abc, ""}));
}

// A step: the call's start, each script function call (execute included)
// and each round of a loop; the game's operations cost none.
TEST(AngelScript, WorkUsedCountsStepsAndReachesTheSnapshot)
{
    struct Case {
        const char* name;
        const char* body;
        int steps;
    };
    // Two steps are the floor: the call's start and execute. f() adds one (3); g() calls f, two
    // (4); h(3) runs h four times, n = 3, 2, 1, 0 (6); ten rounds add ten (12); ten rounds each
    // calling f add twenty (22); ten outer rounds of ten inner ones add 110 (112).
    const Case cases[] = {
        {"nothing", "", 2},
        {"operations of the game", "c.getCoord(); c.canShoot(); c.getMemory().write(0, c.getNumOfRobotsInView());", 2},
        {"one call", "f();", 3},
        {"a call that calls", "g();", 4},
        {"recursion", "h(3);", 6},
        {"ten rounds", "for (int i = 0; i < 10; i++) {}", 12},
        {"ten rounds of a call", "int i = 0; while (i < 10) { f(); i++; }", 22},
        {"nested loops", "for (int i = 0; i < 10; i++) for (int j = 0; j < 10; j++) {}", 112},
    };
    for (const Case& work : cases) {
        SCOPED_TRACE(work.name);
        // The same three helper functions head every case; only execute's body changes.
        ScratchScript file("work",
                           std::string("void f() {}\nvoid g() { f(); }\nvoid h(int n) { if (n > 0) h(n - 1); }\n"
                                       "void execute(RobotController& c) { ") +
                               work.body + " }\n");
        krellix::AngelScript script(file.path);
        Board board(R"(
            A . .
        )");
        playTurn(board, script);
        // Work is read from the turn-0 snapshot, which must not mark the robot as over budget.
        const krellix::RobotState state = krellix::GameState(board.getWorld(), 0).getRobots().at(0);
        EXPECT_EQ(state.getWorkUsed(), work.steps);
        EXPECT_FALSE(state.isBudgetExceeded());
    }
}

// The budget is exact: a call that needs all of it runs whole and is not
// marked; a call that needs one step more is cut having taken exactly the
// budget, which is where the step of the call's end is kept.
TEST(AngelScript, BudgetIsExactAtItsEdge)
{
    struct Case {
        const char* name;
        long long budget;
        bool cut;
        long long steps;
        int rounds;
    };
    // Ten rounds of a loop in execute: 12 steps (one each round, one for execute, one for the end).
    const Case cases[] = {
        {"one step short", 11, true, 11, 9},
        {"exactly enough", 12, false, 12, 10},
        {"one step to spare", 13, false, 12, 10},
        {"the smallest budget", 2, true, 2, 0},
    };
    ScratchScript file("edge", "void execute(RobotController& c)\n{\n    for (int i = 0; i < 10; i++)\n"
                               "        c.getMemory().write(0, i + 1);\n}\n");
    krellix::AngelScript script(file.path);
    // With a budget of 11 the call is cut after nine writes having taken 11 steps, with 2 after
    // none; with 12 or 13 it finishes all ten rounds and reports 12.
    for (const Case& edge : cases) {
        SCOPED_TRACE(edge.name);
        // Inside the loop, so each case starts from the saved limits and leaves them as it found
        // them.
        LimitsGuard limits;
        ScriptEngineHost::setStepBudget(edge.budget);
        Board board(R"(
            A . .
        )");
        testing::internal::CaptureStderr();
        playTurn(board, script);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        const krellix::ScriptCallReport& report = krellix::AngelScript::getLastCallReport();
        EXPECT_EQ(report.hitBudget, edge.cut);
        EXPECT_EQ(report.steps, edge.steps);
        // Slot 0 ends as the number of rounds whose write ran, since round i writes i+1.
        EXPECT_EQ(board.robot('A')->getMemory()->read(0), edge.rounds);
        // A diagnostic appears only for a cut call.
        EXPECT_EQ(diagnostics.find("used up its budget") != std::string::npos, edge.cut) << diagnostics;
    }
}

TEST(AngelScript, ScriptOverItsBudgetIsMarkedInThatTurnOnly)
{
    LimitsGuard limits;
    ScriptEngineHost::setStepBudget(5000);
    Board board(R"(
        A . . . . b .
    )");
    krellix::AngelScript looping(SCRIPTS + "endless_loop.as");
    krellix::AngelScript walking(SCRIPTS + "walk_east.as");
    // This resolver ends turn 0 and plays turn 1; turn 0 itself is played by playTurn's own
    // resolver.
    krellix::TurnResolver resolver(&board.getWorld());
    testing::internal::CaptureStderr();
    playTurn(board, looping, &walking);
    testing::internal::GetCapturedStderr();
    // Snapshot of turn 0, taken before endTurn.
    const krellix::GameState cut(board.getWorld(), 0);
    resolver.endTurn();

    // Then team 0 plays a program that counts no work.
    board.setProgram(0, [](krellix::RobotController* c) { c->moveAt(krellix::DIR_W); });
    resolver.playTurn();
    const krellix::GameState next(board.getWorld(), 1);

    const krellix::RobotState& looper = cut.getRobots().at(0);
    const krellix::RobotState& walker = cut.getRobots().at(1);
    EXPECT_TRUE(looper.isBudgetExceeded());
    // The cut robot's work equals the budget; the walker's 2 is the floor of a script call.
    EXPECT_EQ(looper.getWorkUsed(), 5000);
    EXPECT_FALSE(walker.isBudgetExceeded());
    EXPECT_EQ(walker.getWorkUsed(), 2);
    EXPECT_FALSE(next.getRobots().at(0).isBudgetExceeded());
    EXPECT_EQ(next.getRobots().at(0).getWorkUsed(), -1) << "nothing left over from the script run before";
    EXPECT_EQ(next.getRobots().at(1).getWorkUsed(), 2);
}

TEST(AngelScript, WallClockLimitCatchesWhatTheBudgetLetsThrough)
{
    LimitsGuard limits;
    // A budget too large to reach, so only the 100 ms limit can stop the loop.
    ScriptEngineHost::setStepBudget(1000000000000LL);
    ScriptEngineHost::setTimeLimitMs(100);
    Board board(R"(
        A . .
    )");
    const std::string path = SCRIPTS + "endless_loop.as";
    krellix::AngelScript looping(path);
    testing::internal::CaptureStderr();
    playTurn(board, looping);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Team upper (" + path + ") robot 0, turn 0, seed 0: ran past its time limit of 100 ms at " +
                  sourcePath(path) + " line 6; its robot keeps the intents recorded so far\n");
    EXPECT_TRUE(krellix::AngelScript::getLastCallReport().timedOut);
    EXPECT_TRUE(board.robot('A')->isMoving());
}

TEST(AngelScript, StoppingTheSessionCutsARunningScriptShort)
{
    LimitsGuard limits;
    // Neither the budget nor the 60-second limit ends the loop within the test, so only the run
    // flag can.
    ScriptEngineHost::setStepBudget(1000000000000LL);
    ScriptEngineHost::setTimeLimitMs(60000);
    Board board(R"(
        A . .
    )");
    krellix::AngelScript looping(SCRIPTS + "endless_loop.as");
    board.setProgram(0, [&looping](krellix::RobotController* c) { looping.execute(c); });

    std::atomic<bool> running{true};
    std::atomic<bool> finished{false};
    krellix::ScriptCallReport report;
    std::thread worker([&] {
        // Registers the flag for this thread, so the main thread's clearing of running reaches the
        // script.
        krellix::setThreadRunFlag(&running);
        krellix::TurnResolver(&board.getWorld()).playTurn();
        // Copied on the worker, because the last-call report belongs to the thread that made the
        // call.
        report = krellix::AngelScript::getLastCallReport();
        // Unregistered before the thread ends, while running still exists.
        krellix::setThreadRunFlag(nullptr);
        finished = true;
    });
    // After 50 ms the turn must still be running, so the loop was stuck before the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(finished.load());
    const auto stopAt = std::chrono::steady_clock::now();
    running = false;
    worker.join();
    const auto waited = std::chrono::steady_clock::now() - stopAt;

    EXPECT_TRUE(report.stopped);
    EXPECT_FALSE(report.hitBudget);
    // Clearing the flag must end the turn within 500 ms.
    EXPECT_LT(waited, std::chrono::milliseconds(500));
    EXPECT_TRUE(board.robot('A')->isMoving());
}

TEST(ScriptEngineHost, MessageLinesCarrySectionPositionAndLabel)
{
    struct Case {
        ::AngelScript::asEMsgType type;
        const char* line;
    };
    // Each line reads section(row, col) : label : message; ERR is padded with a second space to
    // WARN's width, and a type other than the three named, 3 here, prints as ERR.
    const Case cases[] = {
        {::AngelScript::asMSGTYPE_ERROR, "/games/robot.as(12, 5) : ERR  : bad thing\n"},
        {::AngelScript::asMSGTYPE_WARNING, "/games/robot.as(12, 5) : WARN : bad thing\n"},
        {::AngelScript::asMSGTYPE_INFORMATION, "/games/robot.as(12, 5) : INFO : bad thing\n"},
        {static_cast<::AngelScript::asEMsgType>(3), "/games/robot.as(12, 5) : ERR  : bad thing\n"},
    };
    for (const Case& message : cases) {
        ::AngelScript::asSMessageInfo info;
        info.section = "/games/robot.as";
        info.row = 12;
        info.col = 5;
        info.type = message.type;
        info.message = "bad thing";
        testing::internal::CaptureStderr();
        ScriptEngineHost::instance().messageCallback(&info);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message.line);
    }
}

TEST(ScriptEngineHost, StepBudgetTextMustBeAPositiveNumber)
{
    struct Case {
        const char* text;
        long long expected;
    };
    // Only plain digits giving a positive number that fits are taken; no text, zero, a sign,
    // trailing letters, a leading space or a number too large all give the fallback 77.
    const Case cases[] = {
        {"2500", 2500}, {"1", 1},    {nullptr, 77}, {"", 77},     {"0", 77},
        {"-5", 77},     {"12x", 77}, {"abc", 77},   {" 100", 77}, {"99999999999999999999", 77},
    };
    for (const Case& budget : cases) {
        SCOPED_TRACE(budget.text ? budget.text : "(unset)");
        EXPECT_EQ(krellix::parseStepBudget(budget.text, 77), budget.expected);
    }
    // Setting the budget itself to zero throws instead of falling back.
    EXPECT_THROW(ScriptEngineHost::setStepBudget(0), std::invalid_argument);
}

} // namespace
