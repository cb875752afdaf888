/*
 * Runs the example robot programs, both script files and a native library, in small games and
 * checks what each does: the smartbot script must replay the built-in smartbot turn for turn,
 * every example must fight a battle without writing to standard error, and the messenger, patrol,
 * scanner, debug-text and sniper programs must act as their scenarios expect. Battle builds a
 * seeded rectangular game and hands back one snapshot per turn. The Board-based tests draw a small
 * map from text and drive a TurnResolver directly, calling playTurn and then endTurn each turn.
 * Every snapshot is taken after playTurn and before endTurn.
 */
#include "krellix/AngelScript.h"
#include "krellix/BuiltinScripts.h"
#include "krellix/GameState.h"
#include "krellix/GameWorld.h"
#include "krellix/LocalScript.h"
#include "krellix/Random.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/ScriptMessage.h"
#include "krellix/ScriptRegistry.h"
#include "krellix/TurnResolver.h"

#include "support/Board.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using krellix::Coord;
using krellix::GameState;
using krellix::Script;
using krellix::test::Board;

namespace {

// Script examples are read from the source tree; the sniper is a library found in the build
// directory.
const std::string EXAMPLES = "examples/robots/";
const std::string SNIPER = std::string(KRELLIX_BINARY_DIR) + "/examples/robots/libsniper.so";

// A game on a rectangular map whose bases are placed from a seed; the thread's
// generator is reseeded afterwards so that the programs draw the same numbers.
class Battle {
public:
    // The resolver is built from world.get(), which works because world is declared before
    // resolver and so is constructed first. The steps run in order: map, teams, bases from a fixed
    // placement seed, then the thread's generator is reseeded.
    Battle(int width, int height, const std::vector<Script*>& programs, int teamBases, int neutralBases)
        : world(std::make_shared<krellix::GameWorld>()), resolver(world.get())
    {
        world->setMap(std::make_shared<krellix::RectangularGameMap>(width, height));
        for (std::size_t i = 0; i < programs.size(); ++i)
            world->addTeam("team " + std::to_string(i), programs[i]);
        // A fixed placement seed gives two Battles of the same size and team count the same bases.
        world->placeBases(teamBases, neutralBases, 2024);
        krellix::seedRandom(1);
    }

    GameState playTurn()
    {
        resolver.playTurn();
        // The snapshot is taken between playTurn and endTurn and numbered by the turn counter,
        // which counts from 0.
        GameState state(*world, turn++);
        resolver.endTurn();
        return state;
    }

    krellix::GameWorld& getWorld() { return *world; }

private:
    std::shared_ptr<krellix::GameWorld> world;
    krellix::TurnResolver resolver;
    int turn = 0;
};

// The state without what the program reported about its own work, which
// only a script measures.
GameState withoutWorkReports(GameState state)
{
    // The built-in snapshot must hold exactly these values for the comparison to pass; -1 is what
    // an unmeasured program reports, as the sniper test shows.
    for (krellix::RobotState& robot : state.robots) {
        robot.workUsed = -1;
        robot.budgetExceeded = false;
    }
    return state;
}

TEST(ExampleRobots, SmartbotScriptPlaysExactlyLikeTheBuiltIn)
{
    krellix::LocalScript builtin(krellix::smartbot);
    krellix::ScriptRegistry registry;
    Script* script = registry.getOrLoad(EXAMPLES + "smartbot.as");

    // One game after the other: both draw from this thread's generator.
    const int turns = 250;
    std::vector<GameState> expected;
    // Four teams all run the built-in smartbot on a 24 by 24 map with 2 team bases and 2 neutral
    // bases. The scripted game below has the same shape, so its bases and starting generator state
    // match.
    Battle native(24, 24, std::vector<Script*>(4, &builtin), 2, 2);
    for (int turn = 0; turn < turns; ++turn)
        expected.push_back(native.playTurn());
    Battle scripted(24, 24, std::vector<Script*>(4, script), 2, 2);
    for (int turn = 0; turn < turns; ++turn) {
        const GameState state = scripted.playTurn();
        // ASSERT ends the test at the first turn that differs, since every later turn would differ
        // too.
        ASSERT_TRUE(withoutWorkReports(state) == expected[turn]) << "games part at turn " << turn;
        // Each scripted robot must report positive work every turn, which shows the script's work
        // is really measured.
        for (const krellix::RobotState& robot : state.getRobots())
            ASSERT_GT(robot.getWorkUsed(), 0) << "turn " << turn;
    }

    // shots counts robot-turns spent shooting. losses counts turns whose robot count fell below
    // the previous turn's count. The count starts at 0, so the first frame never counts, and a
    // turn where one robot is lost and another built does not count either.
    int shots = 0;
    int losses = 0;
    std::size_t previousRobots = 0;
    for (const GameState& state : expected) {
        for (const krellix::RobotState& robot : state.getRobots())
            shots += robot.isShooting();
        if (state.getRobots().size() < previousRobots)
            ++losses;
        previousRobots = state.getRobots().size();
    }
    // The comparison covered real fighting, not robots standing still.
    EXPECT_GT(shots, 50);
    EXPECT_GT(losses, 5);
}

TEST(ExampleRobots, EachExamplePlaysABattleWithoutComplaint)
{
    const std::vector<std::string> examples = {EXAMPLES + "smartbot.as", EXAMPLES + "messenger.as",
                                               EXAMPLES + "patrol.as", EXAMPLES + "scanner.as",
                                               EXAMPLES + "debugtext.as", SNIPER};
    for (const std::string& program : examples) {
        // Each program gets a fresh registry and faces a plain built-in bot.
        SCOPED_TRACE(program);
        krellix::ScriptRegistry registry;
        krellix::LocalScript opponent(krellix::bot);
        // Capture starts before the program is loaded, so warnings from loading or compiling count
        // as complaints too.
        testing::internal::CaptureStderr();
        Script* example = registry.getOrLoad(program);
        const std::vector<Script*> programs = {example, &opponent};
        Battle battle(16, 16, programs, 2, 2);
        int moves = 0;
        int shots = 0;
        // The battle ends after 150 turns or as soon as winner() returns a team.
        for (int turn = 0; turn < 150 && !battle.getWorld().winner(); ++turn) {
            const GameState state = battle.playTurn();
            for (const krellix::RobotState& robot : state.getRobots()) {
                // Only team 0, the example, is counted.
                if (robot.getTeamId() != 0)
                    continue;
                moves += robot.isMoving();
                shots += robot.isShooting();
            }
        }
        // Reading the captured text also ends the capture, so each iteration starts a fresh one.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_GT(moves, 20);
        EXPECT_GT(shots, 0);
    }
}

void runScript(Board& board, int team, krellix::AngelScript& script)
{
    // The lambda holds script by reference; the AngelScript must outlive every turn the board
    // plays.
    board.setProgram(team, [&script](krellix::RobotController* c) { script.execute(c); });
}

TEST(ExampleRobots, MessengerCallsTheTeamToABaseAndTheCallIsRelayed)
{
    // A sees the neutral base; B and C see nothing (view 2) but hear A (transmit 4).
    Board board(R"(
        * . A . . B . . C . .
    )");
    // The drawing puts the base at column 0, A at 2, B at 5 and C at 8. A is 2 from the base,
    // within view. B is 3 from A and C is 6 from A, so only B is within A's transmit range of 4. C
    // is 3 from B, so C can hear B.
    krellix::RobotConfig& config = board.robotConfig(0);
    config.setViewDistance(2);
    config.setShootDistance(1);
    config.setTransmitDistance(4);
    krellix::AngelScript messenger(EXAMPLES + "messenger.as");
    runScript(board, 0, messenger);
    krellix::TurnResolver turns(&board.getWorld());
    const Coord base = Board::at(0, 0);

    turns.playTurn();
    EXPECT_TRUE(board.robot('A')->isTransmitting());
    // A steps to the cell east of the base, one step west of where A stands.
    EXPECT_EQ(board.robot('A')->getMoveCoord(), base.atDirection(krellix::DIR_E));
    turns.endTurn();

    // B heard A and heads west to the base; C is out of A's range until B relays.
    turns.playTurn();
    EXPECT_EQ(board.robot('B')->getMoveCoord(), board.robot('B')->getCoord().atDirection(krellix::DIR_W));
    EXPECT_TRUE(board.robot('B')->isTransmitting());
    turns.endTurn();
    turns.playTurn();
    // On the third turn C heads west, having heard B's relay from the second turn.
    EXPECT_EQ(board.robot('C')->getMoveCoord(), board.robot('C')->getCoord().atDirection(krellix::DIR_W));
}

TEST(ExampleRobots, PatrolRemembersItsHeadingBetweenTurns)
{
    Board board(R"(
        . . . . . . .
         . A . . . . .
        . . . . . . .
         . . . . . . .
    )");
    // The same AngelScript instance runs every turn; the robot's memory is what carries the
    // heading from one turn to the next.
    krellix::AngelScript patrol(EXAMPLES + "patrol.as");
    runScript(board, 0, patrol);
    krellix::TurnResolver turns(&board.getWorld());
    const Coord start = board.robot('A')->getCoord();
    for (int turn = 0; turn < 5; ++turn) {
        turns.playTurn();
        turns.endTurn();
    }
    // Three steps east, then the heading turns clockwise to south-east.
    const Coord expected = start.atDirection(krellix::DIR_E)
                               .atDirection(krellix::DIR_E)
                               .atDirection(krellix::DIR_E)
                               .atDirection(krellix::DIR_SE)
                               .atDirection(krellix::DIR_SE);
    EXPECT_EQ(board.robot('A')->getCoord(), expected);
    // Slot 0 holds the heading, and slot 1 holds 2, matching the two steps taken south-east.
    EXPECT_EQ(board.robot('A')->getMemory()->read(0), krellix::DIR_SE);
    EXPECT_EQ(board.robot('A')->getMemory()->read(1), 2);
}

TEST(ExampleRobots, ScannerFindsTargetsThroughCellsAndCasts)
{
    struct Case {
        const char* name;
        const char* drawing;
        char target; // a robot letter, or '*' for the neutral base
    };
    // First case: a and b are both 2 from A, within shoot distance 2, and the base is 3 away. b
    // took 2 damage, so it is the weaker robot. Second case: b is 4 away, out of range, so the
    // base one cell east of A is the target. Lower-case robots are the other team.
    const Case cases[] = {
        {"weakest robot first", ". a . A . b * .", 'b'},
        {"base when no robot is in range", ". . . A * . . b", '*'},
    };
    for (const Case& scan : cases) {
        SCOPED_TRACE(scan.name);
        Board board(scan.drawing);
        board.robotConfig(0).setShootDistance(2);
        board.robot('b')->applyDamage(2);
        krellix::AngelScript scanner(EXAMPLES + "scanner.as");
        runScript(board, 0, scanner);
        // A temporary resolver plays one turn with no endTurn, so A's shooting flag and target are
        // still set when read.
        krellix::TurnResolver(&board.getWorld()).playTurn();
        ASSERT_TRUE(board.robot('A')->isShooting());
        const Coord expected = scan.target == '*' ? board.robot('A')->getCoord().atDirection(krellix::DIR_E)
                                                  : board.robot(scan.target)->getCoord();
        EXPECT_EQ(board.robot('A')->getShootCoord(), expected);
    }
}

// The snapshot of the board's first robot in each of the next turns.
std::vector<krellix::RobotState> firstRobotOverTurns(Board& board, int turnCount)
{
    // at(0) throws if the board has no robot left. Each snapshot is numbered by the loop index.
    krellix::TurnResolver turns(&board.getWorld());
    std::vector<krellix::RobotState> seen;
    for (int turn = 0; turn < turnCount; ++turn) {
        turns.playTurn();
        seen.push_back(GameState(board.getWorld(), turn).getRobots().at(0));
        turns.endTurn();
    }
    return seen;
}

TEST(ExampleRobots, DebugTextTellsThePlanAndTheSurveyTakesMoreWork)
{
    // b stands in A's shoot range; the lower team does nothing.
    Board board(R"(
        A . b
         . . .
    )");
    krellix::AngelScript example(EXAMPLES + "debugtext.as");
    runScript(board, 0, example);
    // b never moves because the lower team has no program.
    const std::vector<krellix::RobotState> seen = firstRobotOverTurns(board, 3);

    EXPECT_EQ(seen[0].getDebugText(), "survey: 4 empty, 1 enemies; shoot the robot at (2, 0), 5 hp left");
    // The weapon wait shrinks by one each turn, from 5 to 4.
    EXPECT_EQ(seen[1].getDebugText(), "wait for the weapon, 5 turns");
    EXPECT_EQ(seen[2].getDebugText(), "wait for the weapon, 4 turns");
    // The survey walks the whole view: (2 * 5 + 1)^2 inner and 11 outer rounds.
    EXPECT_GE(seen[0].getWorkUsed(), seen[1].getWorkUsed() + 121 + 11);
    // Turns 1 and 2 take the same waiting path and so do equal work; work above zero shows the
    // script's work is counted.
    EXPECT_EQ(seen[1].getWorkUsed(), seen[2].getWorkUsed());
    EXPECT_GT(seen[1].getWorkUsed(), 0);
}

TEST(ExampleRobots, SniperLibrarySetsItsDebugTextThroughTheLastSlot)
{
    Board board(R"(
        A . . . b . . . . . . . . .
    )");
    // b is four columns from A, and the shoot distance is 2. The expected texts fit two turns of
    // closing in before b is in range on the third turn.
    board.robotConfig(0).setShootDistance(2);
    // In process, called robot by robot; the sandbox plays it alike (SandboxedGamesTest).
    krellix::ScriptRegistry registry;
    krellix::NativeLibrarySettings inProcess;
    inProcess.inProcess = true;
    // The settings are given to the registry before the library is loaded.
    registry.setNativeLibrarySettings(inProcess);
    Script* sniper = registry.getOrLoad(SNIPER);
    // The lambda copies the pointer; the registry it came from stays in scope through all three
    // turns.
    board.setProgram(0, [sniper](krellix::RobotController* c) { sniper->execute(c); });
    const std::vector<krellix::RobotState> seen = firstRobotOverTurns(board, 3);
    EXPECT_EQ(seen[0].getDebugText(), "close in");
    EXPECT_EQ(seen[1].getDebugText(), "close in");
    EXPECT_EQ(seen[2].getDebugText(), "shoot the weakest enemy in range");
    // -1 is the value a program whose work goes unmeasured reports.
    EXPECT_EQ(seen[2].getWorkUsed(), -1) << "a library's work is not measured";
}

} // namespace
