/*
 * Checks the built-in robot programs bot and smartbot by running one of them for a single robot
 * inside a played turn, with its random draw fixed, and recording the move, shoot and transmit
 * intents and the own message it set before the turn resolved them. seedForDraw finds a seed whose
 * first draw modulo 7 is the wanted direction. decide installs that seed and the program as the
 * robot's order and captures the intents. receive puts messages in the robot's inbox beforehand. A
 * separate test checks that each program draws one random number per call, so that a seeded game
 * replays.
 */
#include "krellix/BuiltinScripts.h"

#include "krellix/Random.h"
#include "krellix/RobotController.h"
#include "krellix/ScriptMessage.h"
#include "krellix/TurnResolver.h"
#include "support/Board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krellix;
using krellix::test::Board;

namespace {

// Seeds the thread's generator so that its next draw modulo 7 is the given direction.
void seedForDraw(int direction)
{
    // Seeds 1, 2, 3 and on are tried in turn with no upper bound, and the first whose draw modulo
    // 7 equals the direction is kept.
    for (unsigned int seed = 1;; ++seed) {
        seedRandom(seed);
        if (nextRandom() % 7 == direction) {
            // Reseeding undoes the draw the check consumed, so the program's first draw is the
            // tested one.
            seedRandom(seed);
            return;
        }
    }
}

struct Decision {
    bool moving = false;
    Coord moveTarget;
    bool shooting = false;
    Coord shootTarget;
    bool transmitting = false;
    std::vector<int> message;
};

// Plays one turn in which only the lettered robot runs the program, with the given
// random draw, and returns the intents it recorded before the turn settled them.
Decision decide(Board& board, char letter, void (*program)(RobotController*), int draw)
{
    Decision decision;
    GameRobot* robot = board.robot(letter);
    // Seeding inside the order, just before the program runs, keeps draws made elsewhere in the
    // turn from shifting it; the intents are read right after the program.
    board.setOrders({{letter, [&](RobotController* controller) {
                          seedForDraw(draw);
                          program(controller);
                          decision.moving = robot->isMoving();
                          decision.moveTarget = robot->getMoveCoord();
                          decision.shooting = robot->isShooting();
                          decision.shootTarget = robot->getShootCoord();
                          decision.transmitting = robot->isTransmitting();
                          // The first three words of the own message are kept, the length of the
                          // reports compared below.
                          for (int i = 0; i < 3; ++i)
                              decision.message.push_back(robot->getOwnMessage()->read(i));
                      }}});
    TurnResolver(&board.getWorld()).playTurn();
    return decision;
}

void receive(GameRobot* robot, const std::vector<int>& values)
{
    ScriptMessage message(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        message.write(static_cast<int>(i), values[i]);
    robot->receiveMessage(message);
}

TEST(BotTest, PrefersANeutralBaseToAnEnemyRobotAndKeepsItsRandomMove)
{
    Board board("b A . *");
    // The neutral base at column 3 is shot rather than the enemy b at column 0, and the east draw
    // still moves A from column 1 to 2.
    const Decision d = decide(board, 'A', bot, DIR_E);
    EXPECT_TRUE(d.shooting);
    EXPECT_EQ(d.shootTarget, Board::at(0, 3));
    EXPECT_TRUE(d.moving);
    EXPECT_EQ(d.moveTarget, Board::at(0, 2));
    EXPECT_FALSE(d.transmitting);
}

TEST(BotTest, WalksTowardsATargetOutOfRangeInsteadOfItsRandomMove)
{
    RobotConfig config;
    // A shoot distance of 2 leaves the base at column 3 out of range, so A steps to column 1
    // towards it instead of taking the south-east draw.
    config.setShootDistance(2);
    Board board("A . . 1 .\n"
                " . . . . .",
                config);
    const Decision d = decide(board, 'A', bot, DIR_SE);
    EXPECT_FALSE(d.shooting);
    EXPECT_TRUE(d.moving);
    EXPECT_EQ(d.moveTarget, Board::at(0, 1));
}

TEST(BotTest, ShootsTheFirstEnemyRobotInView)
{
    Board board("A B c . d");
    // B is a friend; c at column 2 is the first enemy and d at column 4 is passed over.
    const Decision d = decide(board, 'A', bot, DIR_NONE);
    EXPECT_TRUE(d.shooting);
    EXPECT_EQ(d.shootTarget, Board::at(0, 2));
    EXPECT_FALSE(d.moving);
}

TEST(BotTest, WithoutTargetsOnlyTheRandomMoveStands)
{
    Board board(". A B\n"
                " . . .");
    const Decision still = decide(board, 'A', bot, DIR_NONE);
    EXPECT_FALSE(still.moving || still.shooting || still.transmitting);

    const Decision walking = decide(board, 'A', bot, DIR_SW);
    EXPECT_TRUE(walking.moving);
    EXPECT_EQ(walking.moveTarget, Board::at(1, 0));
    EXPECT_FALSE(walking.shooting);
}

// A seeded game replays only if every program call draws as many numbers as
// before: each built-in draws exactly one, whatever it meets.
TEST(BuiltinsTest, DrawExactlyOneRandomNumberPerCall)
{
    const struct {
        const char* name;
        const char* board;
    } situations[] = {
        {"nothing in view", ". A .\n . . ."},       {"a neutral base in range", "b A . *"},
        {"an enemy robot in range", "A B c . d"},   {"an enemy out of range", "A . . . . . . c"},
        {"friends and a message", "A B C\n . d ."},
    };
    const struct {
        const char* name;
        void (*program)(RobotController*);
    } programs[] = {{"bot", bot}, {"smartbot", smartbot}};
    for (const auto& program : programs) {
        for (const auto& situation : situations) {
            SCOPED_TRACE(std::string(program.name) + ", " + situation.name);
            Board board(situation.board);
            receive(board.robot('A'), {3, 4, 5});
            for (unsigned int seed : {1u, 77u, 4000000000u}) {
                // secondDraw is the generator's value after one draw from this seed; in the order
                // the seed is set again, the program runs and one more draw is taken, which
                // matches only if the program drew once.
                seedRandom(seed);
                nextRandom();
                const int secondDraw = nextRandom();
                int drawAfterCall = -1;
                board.setOrders({{'A', [&](RobotController* controller) {
                                      seedRandom(seed);
                                      program.program(controller);
                                      drawAfterCall = nextRandom();
                                  }}});
                TurnResolver(&board.getWorld()).playTurn();
                EXPECT_EQ(drawAfterCall, secondDraw) << "seed " << seed;
            }
        }
    }
}

TEST(SmartbotTest, OutnumberedItAttacksStepsAwayAndReports)
{
    Board board(". A b .");
    // Alone against b, A shoots b at column 2, steps away to column 0 and transmits {2, 0, 0},
    // whose first two words match b's column and row.
    const Decision d = decide(board, 'A', smartbot, DIR_NONE);
    EXPECT_TRUE(d.shooting);
    EXPECT_EQ(d.shootTarget, Board::at(0, 2));
    EXPECT_TRUE(d.moving);
    EXPECT_EQ(d.moveTarget, Board::at(0, 0));
    EXPECT_TRUE(d.transmitting);
    EXPECT_EQ(d.message, std::vector<int>({2, 0, 0}));
}

TEST(SmartbotTest, OutnumberingItClosesInEvenWhileShootingAndIgnoresMessages)
{
    Board board(". B A . b C");
    receive(board.robot('A'), {0, 0, 5});
    // With friends B and C against b, A moves towards b despite the west draw, and the waiting {0,
    // 0, 5} does not replace its report of b.
    const Decision d = decide(board, 'A', smartbot, DIR_W);
    EXPECT_TRUE(d.shooting);
    EXPECT_EQ(d.shootTarget, Board::at(0, 4));
    EXPECT_TRUE(d.moving);
    EXPECT_EQ(d.moveTarget, Board::at(0, 3));
    EXPECT_EQ(d.message, std::vector<int>({4, 0, 0})) << "its own report, not a relay";
}

TEST(SmartbotTest, AtEvenOddsItShootsAndKeepsItsRandomMove)
{
    Board board("B A b");
    const Decision d = decide(board, 'A', smartbot, DIR_W);
    EXPECT_TRUE(d.shooting);
    EXPECT_TRUE(d.moving);
    EXPECT_EQ(d.moveTarget, Board::at(0, 0));
}

TEST(SmartbotTest, IdleItFollowsAndRelaysTheFirstMessage)
{
    Board board(". A . . .\n"
                " . . . . .");
    // Of the two messages, the first, {4, 0, 7}, is followed towards column 4 and transmitted
    // unchanged.
    receive(board.robot('A'), {4, 0, 7});
    receive(board.robot('A'), {0, 1, 8});
    const Decision d = decide(board, 'A', smartbot, DIR_SW);
    EXPECT_FALSE(d.shooting);
    EXPECT_TRUE(d.moving);
    EXPECT_EQ(d.moveTarget, Board::at(0, 2));
    EXPECT_TRUE(d.transmitting);
    EXPECT_EQ(d.message, std::vector<int>({4, 0, 7}));
}

TEST(SmartbotTest, ReportingButNotShootingItFollowsWithoutRelaying)
{
    // A's weapon is cooling down, so it cannot shoot the enemy it reports.
    Board board(". A b . .\n"
                " . . . . .");
    GameRobot* robot = board.robot('A');
    robot->setShootCoord(robot->getCoord());
    robot->finishTurn();
    receive(robot, {1, 1, 9});
    // A moves towards the message's row 1, column 1 and transmits its own report of b, {2, 0, 0},
    // rather than relaying {1, 1, 9}.
    const Decision d = decide(board, 'A', smartbot, DIR_NONE);
    EXPECT_FALSE(d.shooting);
    EXPECT_TRUE(d.moving);
    EXPECT_EQ(d.moveTarget, Board::at(1, 1)) << "follows the message rather than stepping away";
    EXPECT_TRUE(d.transmitting);
    EXPECT_EQ(d.message, std::vector<int>({2, 0, 0}));
}

TEST(SmartbotTest, WithTwoFriendsItAdvancesOnABaseItShoots)
{
    Board board("B A . * C");
    // With friends B and C, A shoots the base at column 3, moves to column 2 towards it and
    // reports {3, 0, 0}.
    const Decision d = decide(board, 'A', smartbot, DIR_NONE);
    EXPECT_TRUE(d.shooting);
    EXPECT_EQ(d.shootTarget, Board::at(0, 3));
    EXPECT_TRUE(d.moving);
    EXPECT_EQ(d.moveTarget, Board::at(0, 2));
    EXPECT_EQ(d.message, std::vector<int>({3, 0, 0}));

    Board alone("B A . *");
    const Decision lone = decide(alone, 'A', smartbot, DIR_NONE);
    EXPECT_TRUE(lone.shooting);
    EXPECT_FALSE(lone.moving) << "one friend is not enough to advance";
}

TEST(SmartbotTest, WithoutTargetOrMessageADrawOfZeroKeepsItStill)
{
    Board board("A . B");
    const Decision d = decide(board, 'A', smartbot, DIR_NONE);
    EXPECT_FALSE(d.moving || d.shooting || d.transmitting);
}

} // namespace
