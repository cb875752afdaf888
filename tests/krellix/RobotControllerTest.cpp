/*
 * Tests ScriptRobotController, which is built over one GameRobot and the map and both answers
 * questions and takes orders. Its answers cover the robot itself, the robots, bases and messages
 * it perceives, and the cells within view. Its orders for moving, shooting, transmitting and debug
 * text are written onto the robot. Boards are drawn as text by the Board helper. perceive plays
 * one turn through TurnResolver so that robots have their views before a controller is built. The
 * robot's memory and own message are handed out as the robot's own objects, and moves and shots
 * stay on the robot. So state outlives each controller, and a new controller built for a later
 * turn sees it.
 */
#include "krellix/ScriptRobotController.h"

#include "krellix/ScriptMessage.h"
#include "krellix/TurnResolver.h"
#include "support/Board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

using namespace krellix;
using krellix::test::Board;

namespace {

// Lets every robot of the board look around, as at the start of a turn (the boards here have no bases to build).
void perceive(Board& board)
{
    // The resolver is a temporary: only the robots' refreshed views are wanted, and endTurn is not
    // called.
    TurnResolver(&board.getWorld()).playTurn();
}

TEST(ControllerViewListTest, IndexesAreCheckedAndViewsAreKept)
{
    // Upper-case robots share A's team and lower-case ones are enemies, as c is reported an enemy.
    // The * on the second row is the base found at Board::at(1, 0).
    Board board("B A c\n"
                " * . .");
    perceive(board);
    GameRobot* robot = board.robot('A');
    // Two messages of size 2 with different values at index 0, so the order of getMessage can be
    // checked: message 1 holds 2, the second one received.
    ScriptMessage first(2), second(2);
    first.write(0, 1);
    second.write(0, 2);
    robot->receiveMessage(first);
    robot->receiveMessage(second);

    ScriptRobotController controller(robot, &board.getMap());
    // A sees B and c but not itself, one base and both messages.
    ASSERT_EQ(controller.getNumOfRobotsInView(), 2);
    ASSERT_EQ(controller.getNumOfBasesInView(), 1);
    ASSERT_EQ(controller.getNumOfMessages(), 2);

    EXPECT_EQ(controller.getRobotInView(0)->getCoord(), board.robot('B')->getCoord());
    EXPECT_EQ(controller.getRobotInView(1)->getCoord(), board.robot('c')->getCoord());
    EXPECT_TRUE(controller.getRobotInView(1)->isEnemy());
    // Repeated calls return the same pointer, so the controller keeps one view object per entry.
    EXPECT_EQ(controller.getRobotInView(1), controller.getRobotInView(1)) << "one view per entry";
    EXPECT_EQ(controller.getBaseInView(0)->getCoord(), Board::at(1, 0));
    EXPECT_EQ(controller.getMessage(1)->read(0), 2);

    // An index one past the end gives nullptr, but a negative index throws: the two kinds of bad
    // index are handled differently.
    EXPECT_EQ(controller.getRobotInView(2), nullptr);
    EXPECT_EQ(controller.getBaseInView(1), nullptr);
    EXPECT_EQ(controller.getMessage(2), nullptr);
    EXPECT_THROW(controller.getRobotInView(-1), std::out_of_range);
    EXPECT_THROW(controller.getBaseInView(-1), std::out_of_range);
    EXPECT_THROW(controller.getMessage(-1), std::out_of_range);
}

TEST(ControllerSelfTest, TheControllerIsTheViewOfItsOwnRobot)
{
    RobotConfig config;
    config.setHitpoints(8);
    config.setShootDistance(-1);
    // The third Board argument configures the lower-case team, which is why a gets 8 hitpoints and
    // a shoot distance of -1.
    Board lowerBoard(". a", RobotConfig(), config);
    GameRobot* robot = lowerBoard.robot('a');
    ScriptRobotController controller(robot, &lowerBoard.getMap());

    // a stands in the only row at column 1, so Board::at takes the row first, then the column.
    EXPECT_EQ(controller.getCoord(), Board::at(0, 1));
    EXPECT_EQ(controller.getTeamId(), 1);
    EXPECT_FALSE(controller.isEnemy());
    EXPECT_FALSE(controller.isNeutral());
    EXPECT_EQ(controller.getDistanceTo(), 0);
    EXPECT_TRUE(controller.isInViewRange());
    EXPECT_FALSE(controller.isInShootRange()) << "a negative distance covers not even the robot's own cell";
    EXPECT_TRUE(controller.isInTransmitRange());
    EXPECT_EQ(controller.getHitpoints(), 8);
    EXPECT_EQ(controller.getMaxHitpoints(), 8);
    EXPECT_TRUE(controller.canShoot());
    // The pointers are equal, so writes through the controller land in the robot's own message and
    // memory.
    EXPECT_EQ(controller.getOwnMessage(), robot->getOwnMessage());
    EXPECT_EQ(controller.getMemory(), robot->getMemory());
    EXPECT_EQ(controller.getMemory()->getSize(), config.getMemorySize());
}

// A stands on the top row: ne and nw are off the map, e holds a base, sw an enemy robot.
const char* const MOVE_BOARD = ". A * .\n"
                               " b . . .\n"
                               ". . . .";

// One row of the move table: the name used for the test's suffix, a direction, and whether the
// move is accepted.
struct MoveCase {
    const char* name;
    int direction;
    bool accepted;
};

class ControllerMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ControllerMoveTest, AcceptsExistingFreeOrRobotNeighboursOnly)
{
    const MoveCase& c = GetParam();
    Board board(MOVE_BOARD);
    perceive(board);
    GameRobot* robot = board.robot('A');
    ScriptRobotController controller(robot, &board.getMap());
    // A valid south-east move is set first, so each case can show whether a refused move withdraws
    // it.
    const Coord earlier = robot->getCoord().atDirection(DIR_SE);
    controller.moveAt(DIR_SE);
    ASSERT_TRUE(controller.isMoving());

    // canMoveAt and moveAt must agree for every direction in the table.
    EXPECT_EQ(controller.canMoveAt(c.direction), c.accepted);
    controller.moveAt(c.direction);
    EXPECT_EQ(controller.isMoving(), c.accepted);
    EXPECT_EQ(robot->getMoveCoord(), c.accepted ? robot->getCoord().atDirection(c.direction) : earlier)
        << "a refused move keeps the earlier target but withdraws it";
}

// The name lambda returns the case's name, so a failure reports OntoABase rather than a numeric
// index.
INSTANTIATE_TEST_SUITE_P(Table, ControllerMoveTest,
                         ::testing::Values(MoveCase{"None", DIR_NONE, false}, MoveCase{"OffTheMapNE", DIR_NE, false},
                                           MoveCase{"OntoABase", DIR_E, false}, MoveCase{"FreeCell", DIR_SE, true},
                                           MoveCase{"OntoARobot", DIR_SW, true}, MoveCase{"FreeCellW", DIR_W, true},
                                           MoveCase{"OffTheMapNW", DIR_NW, false}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(ControllerMoveTest, DirectionsOutsideTheTableThrow)
{
    Board board(MOVE_BOARD);
    ScriptRobotController controller(board.robot('A'), &board.getMap());
    // Values outside the direction range throw from both the query and the order, unlike DIR_NONE,
    // which is simply refused.
    for (int direction : {-1, 7}) {
        EXPECT_THROW(controller.canMoveAt(direction), std::out_of_range);
        EXPECT_THROW(controller.moveAt(direction), std::out_of_range);
    }
}

TEST(ControllerMoveTest, MoveToTakesOneStepTowardsTheTarget)
{
    Board board(MOVE_BOARD);
    GameRobot* robot = board.robot('A');
    ScriptRobotController controller(robot, &board.getMap());

    controller.moveTo(Board::at(2, 2)); // two rows down: se is the first closer neighbour
    EXPECT_TRUE(controller.isMoving());
    // Board::at(1, 1) is A's south-east neighbour.
    EXPECT_EQ(robot->getMoveCoord(), Board::at(1, 1));

    // A target equal to the robot's own cell withdraws the move.
    controller.moveTo(robot->getCoord());
    EXPECT_FALSE(controller.isMoving());

    controller.moveTo(Board::at(0, 3)); // the way east leads through the base
    // No step is taken when the way leads through the base, and the previous move is withdrawn
    // too.
    EXPECT_FALSE(controller.isMoving());
}

TEST(ControllerShootTest, ShotsNeedAReadyWeaponAnExistingCellAndRange)
{
    RobotConfig config;
    // With distance 2 from column 0, columns 0 to 2 of the top row are in range and column 3 is
    // not.
    config.setShootDistance(2);
    Board board("A . . .\n"
                " . . . .",
                config);
    GameRobot* robot = board.robot('A');
    {
        ScriptRobotController controller(robot, &board.getMap());
        EXPECT_TRUE(controller.canShootAt(robot->getCoord())) << "its own cell is in range";
        EXPECT_TRUE(controller.canShootAt(Board::at(0, 2))) << "an empty cell is a fine target";
        EXPECT_FALSE(controller.canShootAt(Board::at(0, 3)));
        EXPECT_FALSE(controller.canShootAt(Coord(-1, 0))) << "no cell there";

        controller.shootAt(Board::at(0, 2));
        EXPECT_TRUE(controller.isShooting());
        EXPECT_EQ(robot->getShootCoord(), Board::at(0, 2));
        controller.shootAt(Board::at(0, 3));
        EXPECT_FALSE(controller.isShooting()) << "a refused shot withdraws the accepted one";
        // A refused shot clears the flag but leaves the last accepted target stored on the robot.
        EXPECT_EQ(robot->getShootCoord(), Board::at(0, 2));
        controller.shootAt(Board::at(1, 1));
        ASSERT_TRUE(controller.isShooting());
    }
    // finishTurn after an accepted shot puts the weapon on cooldown, which the assertion confirms.
    robot->finishTurn();
    ASSERT_GT(robot->getCooldown(), 0);
    // A controller for the next turn then refuses every target, even the robot's own cell.
    ScriptRobotController controller(robot, &board.getMap());
    EXPECT_FALSE(controller.canShootAt(robot->getCoord()));
    controller.shootAt(robot->getCoord());
    EXPECT_FALSE(controller.isShooting());
}

TEST(ControllerFlagTest, TransmitAndCancelsTouchOnlyTheirFlag)
{
    Board board("A . .");
    GameRobot* robot = board.robot('A');
    ScriptRobotController controller(robot, &board.getMap());
    EXPECT_FALSE(controller.isMoving() || controller.isShooting() || controller.isTransmitting());

    controller.moveAt(DIR_E);
    controller.shootAt(Board::at(0, 2));
    controller.transmit();
    EXPECT_TRUE(controller.isMoving() && controller.isShooting() && controller.isTransmitting());

    // Each cancel clears only its own flag. The assertions after each cancel show the other orders
    // are kept.
    controller.cancelTransmit();
    EXPECT_FALSE(controller.isTransmitting());
    EXPECT_TRUE(controller.isMoving() && controller.isShooting());
    controller.cancelMove();
    EXPECT_FALSE(controller.isMoving());
    EXPECT_TRUE(controller.isShooting());
    controller.cancelShoot();
    EXPECT_FALSE(controller.isShooting());
    // Cancelled orders keep their coordinates on the robot, as refused moves and shots do.
    EXPECT_EQ(robot->getMoveCoord(), Board::at(0, 1));
    EXPECT_EQ(robot->getShootCoord(), Board::at(0, 2));
}

TEST(ControllerCellTest, CellsExistOnlyWithinTheViewDistance)
{
    RobotConfig config;
    config.setViewDistance(2);
    Board board("A . b .", config);
    ScriptRobotController controller(board.robot('A'), &board.getMap());

    // With view distance 2, columns 0 to 2 exist for this controller. Column 3 is on the map but
    // does not exist for it.
    EXPECT_TRUE(controller.cellExists(Board::at(0, 0)));
    EXPECT_TRUE(controller.cellExists(Board::at(0, 2)));
    EXPECT_FALSE(controller.cellExists(Board::at(0, 3))) << "on the map, one step too far";
    EXPECT_EQ(controller.getCell(Board::at(0, 3)), nullptr);
    EXPECT_FALSE(controller.cellExists(Coord(0, -1)));
    EXPECT_EQ(controller.getCell(Coord(0, -1)), nullptr);

    Cell* cell = controller.getCell(Board::at(0, 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getCoord(), Board::at(0, 2));
    EXPECT_EQ(controller.getCell(Board::at(0, 1))->getCoord(), Board::at(0, 1));
    // A second getCell for the same coordinate returns the same view, and the robot on it, b, is
    // seen as an enemy.
    EXPECT_EQ(controller.getCell(Board::at(0, 2)), cell) << "one view per cell and turn";
    ASSERT_NE(cell->getRobot(), nullptr);
    EXPECT_TRUE(cell->getRobot()->isEnemy());
}

TEST(ControllerMemoryTest, OwnMessageAndMemoryLastFromTurnToTurn)
{
    Board board("A .");
    GameRobot* robot = board.robot('A');
    {
        // This controller is destroyed before the turn, so only state kept on the robot can carry
        // the values over.
        ScriptRobotController controller(robot, &board.getMap());
        controller.getMemory()->write(3, 33);
        controller.getOwnMessage()->write(1, 11);
    }
    TurnResolver resolver(&board.getWorld());
    // A full turn, playTurn and then endTurn, runs between writing and reading.
    resolver.playTurn();
    resolver.endTurn();
    ScriptRobotController controller(robot, &board.getMap());
    EXPECT_EQ(controller.getMemory()->read(3), 33);
    EXPECT_EQ(controller.getOwnMessage()->read(1), 11);
}

// Debug text: a null-terminated text, read no further than the robot keeps.
TEST(ControllerDebugTextTest, KeepsTheTextOnTheRobotAndReadsNoFurtherThanItKeeps)
{
    Board board("A .");
    GameRobot* robot = board.robot('A');
    ScriptRobotController controller(robot, &board.getMap());

    controller.setDebugText("going east");
    EXPECT_EQ(robot->getDebugText(), "going east");
    controller.setDebugText("");
    EXPECT_EQ(robot->getDebugText(), "");
    controller.setDebugText("again");
    // An empty string and nullptr both clear the text.
    controller.setDebugText(nullptr);
    EXPECT_EQ(robot->getDebugText(), "");

    // Exactly one byte more than is kept and no terminator: the sanitizer
    // build reports a read past the end.
    const auto unterminated = std::make_unique<char[]>(GameRobot::MAX_DEBUG_TEXT_BYTES + 1);
    std::fill_n(unterminated.get(), GameRobot::MAX_DEBUG_TEXT_BYTES + 1, 'x');
    controller.setDebugText(unterminated.get());
    // The kept text is cut to exactly MAX_DEBUG_TEXT_BYTES bytes, so the byte past the end is
    // never needed.
    EXPECT_EQ(robot->getDebugText(), std::string(GameRobot::MAX_DEBUG_TEXT_BYTES, 'x'));
}

} // namespace
