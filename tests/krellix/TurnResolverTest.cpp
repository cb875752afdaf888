/*
 * Exercises TurnResolver on small boards drawn as text and on larger random battles. Each test
 * builds a Board or GameWorld, gives robots orders or teams programs as callbacks on
 * RobotController, and then calls playTurn followed by endTurn. playTurn runs the programs and
 * settles their intents: movement conflicts, shots, base damage, messages and construction.
 * Between the two calls, robots and bases still show their moving state, damage and messages, so
 * many tests inspect the world there. After endTurn, moves are applied and dead robots are gone.
 * Table-driven cases cover movement and base shots, and the battle tests compare dense and sparse
 * map lookups over many turns.
 */
#include "krellix/TurnResolver.h"

#include "krellix/BuiltinScripts.h"
#include "krellix/LocalScript.h"
#include "krellix/ProgramCall.h"
#include "krellix/Random.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/RobotController.h"
#include "support/Board.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

using namespace krellix;
using krellix::test::Board;

namespace {

using Order = std::function<void(RobotController*)>;

// Captures the direction by value, so the returned order can run later, when the resolver calls it
// inside a program, and turns it into a moveAt intent.
Order move(int direction)
{
    return [direction](RobotController* controller) { controller->moveAt(direction); };
}

// Captures the target cell by value; the order records a shootAt intent when the resolver runs it
// during playTurn.
Order shoot(const Coord& target)
{
    return [target](RobotController* controller) { controller->shootAt(target); };
}

// A robot config with default values except its hitpoints. Board takes one per team, as the tests
// that make robots die in one shot show.
RobotConfig withHitpoints(int hitpoints)
{
    RobotConfig config;
    config.setHitpoints(hitpoints);
    return config;
}

// A fresh resolver plays and ends one turn, for tests that need to look only at the settled board
// and not at the state between playTurn and endTurn.
void playWholeTurn(Board& board)
{
    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    resolver.endTurn();
}

// Joins the Board letters of the robots in the given order, so an ordering of robots can be
// compared with a short string such as "DcBE".
std::string lettersOf(const Board& board, const std::vector<GameRobot*>& robots)
{
    std::string letters;
    for (const GameRobot* robot : robots)
        letters += board.letterOf(robot);
    return letters;
}

// One movement scenario: the drawing before, a direction for each robot letter that moves, and the
// expected drawing after. Letters without an entry get no order and stay put.
struct MovementCase {
    const char* name;
    const char* before;
    std::map<char, int> moves;
    const char* after;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes when a case fails.
void PrintTo(const MovementCase& c, std::ostream* out)
{
    *out << c.name;
}

class Movement : public ::testing::TestWithParam<MovementCase> {};

// Every order is a plain move, so the expected drawing depends only on how the resolver settles
// contested and vacated cells within a single turn.
TEST_P(Movement, SettlesConflictsBeforeAnyoneMoves)
{
    const MovementCase& c = GetParam();
    Board board(c.before);
    std::map<char, std::function<void(RobotController*)>> orders;
    for (const auto& entry : c.moves)
        orders[entry.first] = move(entry.second);
    board.setOrders(orders);

    playWholeTurn(board);

    // The expected picture goes through Board::normalise so that it can be compared with the
    // output of draw.
    EXPECT_EQ(board.draw(), Board::normalise(c.after));
}

// The test names come from each case's name, so the names must stay unique and valid as
// identifiers. In CancelledRobotBlocksNothingElse, A and B both claim the middle cell and both
// stay; C's move east still goes ahead, because B's cancelled move claims nothing beyond its own
// cell.
INSTANTIATE_TEST_SUITE_P(
    Table, Movement,
    ::testing::Values(
        MovementCase{"TwoIntoOneEmptyCellBothStay", "A . B", {{'A', DIR_E}, {'B', DIR_W}}, "A . B"},
        MovementCase{"IntoAStayingRobotStays", "A B .", {{'A', DIR_E}}, "A B ."},
        MovementCase{"FollowingARobotThatLeaves", "A B .", {{'A', DIR_E}, {'B', DIR_E}}, ". A B"},
        MovementCase{"Swap", "A B", {{'A', DIR_E}, {'B', DIR_W}}, "B A"},
        MovementCase{"RingOfThree",
                     "A B .\n"
                     " C . .",
                     {{'A', DIR_E}, {'B', DIR_SW}, {'C', DIR_NW}},
                     "C A .\n"
                     " B . ."},
        // Q and R collide in the first pass; P, heading for Q's cell, only in the second.
        MovementCase{"ChainPQR", "P Q . R", {{'P', DIR_E}, {'Q', DIR_E}, {'R', DIR_W}}, "P Q . R"},
        MovementCase{"QueueBehindAStayingRobot", "A B C D", {{'A', DIR_E}, {'B', DIR_E}, {'C', DIR_E}}, "A B C D"},
        MovementCase{"EnemiesCollideLikeFriends", "A . b", {{'A', DIR_E}, {'b', DIR_W}}, "A . b"},
        MovementCase{
            "CancelledRobotBlocksNothingElse", "A . B C .", {{'A', DIR_E}, {'B', DIR_W}, {'C', DIR_E}}, "A . B . C"}),
    [](const ::testing::TestParamInfo<MovementCase>& info) { return std::string(info.param.name); });

TEST(MovementTest, RobotMayEnterTheCellOfARobotDestroyedThisTurn)
{
    // b, destroyed by C's shot, claims nothing: A enters b's cell and D follows
    // A, although b wanted A's cell too.
    Board board("D A b . C", withHitpoints(5), withHitpoints(1));
    // b's cell is read before the turn starts because C's shot aims at that cell, not at the
    // robot.
    const Coord bCell = board.robot('b')->getCoord();
    board.setOrders({{'A', move(DIR_E)}, {'C', shoot(bCell)}, {'D', move(DIR_E)}, {'b', move(DIR_W)}});
    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    // b is already dead after playTurn while A's move still stands. Shots are therefore settled
    // before moves are confirmed, which lets A claim b's cell.
    EXPECT_TRUE(board.robot('b')->isDead());
    EXPECT_TRUE(board.robot('A')->isMoving());
    resolver.endTurn();
    // A moved into b's cell, D moved into A's old cell, and the dead b is gone from the board.
    EXPECT_EQ(board.draw(), Board::normalise(". D A . C"));
}

// One base-shot scenario. Every letter in shooters fires at the base, damage is the count expected
// after playTurn, attackTeamId is the team credited with the attack, and hitpointsAfter is checked
// after endTurn.
struct BaseShotCase {
    const char* name;
    const char* board;
    std::string shooters;
    int damage;
    int attackTeamId; // -1: none
    int hitpointsAfter;
};

void PrintTo(const BaseShotCase& c, std::ostream* out)
{
    *out << c.name;
}

class BaseShots : public ::testing::TestWithParam<BaseShotCase> {};

TEST_P(BaseShots, CountEveryShotButHurtOnlyWhenOneTeamShot)
{
    const BaseShotCase& c = GetParam();
    Board board(c.board);
    // Row 1, column 2 is the base drawn under c in both boards below.
    const Coord baseCell = Board::at(1, 2);
    std::map<char, Order> orders;
    for (char shooter : c.shooters)
        orders[shooter] = shoot(baseCell);
    board.setOrders(orders);
    GameBase* base = board.baseAt(baseCell);

    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    EXPECT_EQ(base->getDamage(), c.damage);
    // Maps "no attacking team" to -1 so that a single integer comparison covers every case.
    EXPECT_EQ(base->getAttackTeam() ? base->getAttackTeam()->getId() : -1, c.attackTeamId);
    resolver.endTurn();
    EXPECT_EQ(base->getHitpoints(), c.hitpointsAfter);
}

// '*' draws a base without a team; '0' draws a base owned by team 0, the capital letters.
const char* const NEUTRAL_BASE_BOARD = "A B c .\n"
                                       " . . * .";
const char* const OWN_BASE_BOARD = "A B c .\n"
                                   " . . 0 .";

// The base starts with 10 hitpoints. In OneTeam, A and B deal 2, leaving 8. TwoTeams counts all 3
// shots, but no team is credited, so hitpoints stay 10. A base owned by team 0 still loses 2 to
// its own robots in OwnTeam.
INSTANTIATE_TEST_SUITE_P(
    Table, BaseShots,
    ::testing::Values(BaseShotCase{"OneTeam", NEUTRAL_BASE_BOARD, "AB", 2, 0, 8},
                      BaseShotCase{"TwoTeams", NEUTRAL_BASE_BOARD, "ABc", 3, -1, 10},
                      BaseShotCase{"TwoTeamsWhateverTheOrder", NEUTRAL_BASE_BOARD, "Ac", 2, -1, 10},
                      BaseShotCase{"OwnTeam", OWN_BASE_BOARD, "AB", 2, 0, 8},
                      BaseShotCase{"Nobody", NEUTRAL_BASE_BOARD, "", 0, -1, 10}),
    [](const ::testing::TestParamInfo<BaseShotCase>& info) { return std::string(info.param.name); });

TEST(CaptureTest, BaseFallsExactlyWhenItsRemainingHitpointsDoNotExceedTheTurnsDamage)
{
    // 10 hitpoints: 5 shots leave 5, which 5 damage still kills; 4 shots leave 6.
    for (int shots : {4, 5}) {
        SCOPED_TRACE(shots);
        Board board(". a b c d e *");
        // Raises only the hitpoints of team 1's bases. The neutral base still starts at 10, as the
        // assertion below checks, and the raised value shows only once team 1 captures it.
        board.baseConfig(1).setHitpoints(12);
        const Coord baseCell = Board::at(0, 6);
        std::map<char, Order> orders;
        for (int i = 0; i < shots; ++i)
            orders[static_cast<char>('a' + i)] = shoot(baseCell);
        board.setOrders(orders);
        GameBase* base = board.baseAt(baseCell);
        ASSERT_EQ(base->getHitpoints(), 10);

        playWholeTurn(board);

        if (shots == 5) {
            ASSERT_NE(base->getTeam(), nullptr);
            EXPECT_EQ(base->getTeam(), board.team(1));
            EXPECT_EQ(base->getHitpoints(), 12) << "a captured base takes its captor's strength";
            EXPECT_EQ(base->getCooldown(), 0);
        } else {
            EXPECT_EQ(base->getTeam(), nullptr);
            // The base is still neutral, and four shots took 4 of its 10 hitpoints.
            EXPECT_EQ(base->getHitpoints(), 6);
        }
    }
}

TEST(ShotTest, RobotsTakeOnePointPerShotAndDyingRobotsStillFire)
{
    // a and B, one hitpoint each, shoot each other; C shoots its own cell; D and e both shoot C.
    Board board("a B C D e", withHitpoints(1), withHitpoints(1));
    // C's cell is taken before the turn because C and both enemies aim at it.
    const Coord cCell = board.robot('C')->getCoord();
    board.setOrders({{'a', shoot(board.robot('B')->getCoord())},
                     {'B', shoot(board.robot('a')->getCoord())},
                     {'C', shoot(cCell)},
                     {'D', shoot(cCell)},
                     {'e', shoot(cCell)}});

    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    // a and B each lose one point to the other's shot; their mutual kill still lands on both.
    EXPECT_EQ(board.robot('a')->getDamage(), 1);
    EXPECT_EQ(board.robot('B')->getDamage(), 1);
    // C takes three: its own shot plus those of D and e.
    EXPECT_EQ(board.robot('C')->getDamage(), 3);
    EXPECT_EQ(board.robot('D')->getDamage(), 0);
    resolver.endTurn();

    // a, B and C, each with 1 hitpoint and at least 1 damage, are removed by endTurn. Only D and e
    // remain.
    EXPECT_EQ(board.draw(), Board::normalise(". . . D e"));
    // D is team 0 and e is team 1, so both teams still have robots.
    EXPECT_EQ(board.getWorld().winner(), nullptr) << "two teams still have robots";
}

TEST(ShotTest, MutualDestructionOfTheLastRobotsLeavesNoWinnerAndTheGameGoesOn)
{
    // The base has no free neighbour in the first turn, so it waits before building.
    Board board("a 0 B", withHitpoints(1), withHitpoints(1));
    board.setOrders({{'a', shoot(board.robot('B')->getCoord())}, {'B', shoot(board.robot('a')->getCoord())}});
    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    resolver.endTurn();
    // Both one-hitpoint robots killed each other, leaving no robots and so no winner.
    EXPECT_TRUE(board.getWorld().getRobots().empty());
    EXPECT_EQ(board.getWorld().winner(), nullptr);

    // Counts turns, starting with the one already played, until the base's first robot appears;
    // the cap of 10 keeps the loop from running forever if it never builds.
    int turns = 1;
    while (board.getWorld().getRobots().empty() && turns < 10) {
        resolver.playTurn();
        resolver.endTurn();
        ++turns;
    }
    // The first turn only starts the base's cooldown, because both neighbours were occupied. A
    // robot appears after the construction cooldown has run, hence 2 plus the cooldown turns in
    // total.
    EXPECT_EQ(turns, 2 + board.baseConfig(0).getConstructionCooldown());
    // Once team 0 has a robot and team 1 has none, team 0 is the winner.
    EXPECT_EQ(board.getWorld().winner(), board.team(0));
}

TEST(MessageTest, ReachesTeamMatesWithinTransmitDistanceOnlyInSenderOrder)
{
    // A sends to distance 10: B is exactly 10 away, C 11, b is an enemy. D, later in robot order but
    // nearer to B, sends too.
    Board board("A b . . . . D . . . B C");
    // Returns an order that puts the value into slot 0 of the robot's own message and transmits it
    // this turn.
    auto sendValue = [](int value) {
        return [value](RobotController* controller) {
            controller->getOwnMessage()->write(0, value);
            controller->transmit();
        };
    };
    // b's message has no receiver: every robot in range of it is an enemy.
    board.setOrders({{'A', sendValue(11)}, {'D', sendValue(44)}, {'b', sendValue(99)}});

    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    auto inbox = [&board](char letter) {
        std::vector<int> values;
        const GameRobot* robot = board.robot(letter);
        for (int i = 0; i < robot->getNumOfMessages(); ++i)
            values.push_back(robot->getMessage(i)->read(0));
        return values;
    };
    // A is at column 0, D at 6 and B at 10. A hears only D, B hears A and D, C at 11 is too far
    // from A, and D hears A; nobody hears itself.
    EXPECT_EQ(inbox('A'), std::vector<int>({44}));
    // 11 comes before 44 because A precedes D in robot order, whatever their distance to B.
    EXPECT_EQ(inbox('B'), std::vector<int>({11, 44}));
    EXPECT_EQ(inbox('C'), std::vector<int>({44}));
    EXPECT_EQ(inbox('D'), std::vector<int>({11}));
    EXPECT_EQ(inbox('b'), std::vector<int>());
    // A delivered message is as large as the receiving team's configured message size.
    EXPECT_EQ(board.robot('B')->getMessage(0)->getSize(), board.robotConfig(0).getMessageSize());

    board.robot('A')->getOwnMessage()->write(0, 12);
    // Changing A's own message after delivery leaves B's inbox as it was.
    EXPECT_EQ(inbox('B'), std::vector<int>({11, 44})) << "a delivered message is a copy";

    resolver.endTurn();
    // The next turn has no orders, so nobody transmits and the inboxes must come back empty.
    board.setOrders({});
    resolver.playTurn();
    EXPECT_EQ(inbox('B'), std::vector<int>()) << "messages last one turn";
}

TEST(MessageTest, ReceiversChangeOnlyTheirOwnCopy)
{
    // B and C hear the same message of A; B scribbles on its copy and passes it on.
    Board board("A B C");
    // A sends 5 and 6 in slots 0 and 1, which B and C receive in the next turn.
    board.setOrders({{'A', [](RobotController* controller) {
                          controller->getOwnMessage()->write(0, 5);
                          controller->getOwnMessage()->write(1, 6);
                          controller->transmit();
                      }}});
    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    resolver.endTurn();

    std::vector<int> seenByB, seenByC, passedOn;
    board.setOrders({{'B',
                      [&](RobotController* controller) {
                          // B changes slot 1 of its received message. A second getMessage(0) in
                          // the same program returns the changed value, so each receiver keeps one
                          // copy of a message for the turn.
                          Message* received = controller->getMessage(0);
                          received->write(1, 60);
                          seenByB = {received->read(0), received->read(1), controller->getMessage(0)->read(1)};
                          // B copies its edited message into its own outgoing message, which is
                          // how a relayed message is passed on.
                          controller->getOwnMessage()->copy(*received);
                          passedOn = {controller->getOwnMessage()->read(0), controller->getOwnMessage()->read(1)};
                      }},
                     {'C', [&](RobotController* controller) {
                          const Message* received = controller->getMessage(0);
                          seenByC = {received->read(0), received->read(1)};
                      }}});
    resolver.playTurn();
    EXPECT_EQ(seenByB, std::vector<int>({5, 60, 60}));
    // C still reads the original 6, so B's edit touched only B's copy.
    EXPECT_EQ(seenByC, std::vector<int>({5, 6}));
    EXPECT_EQ(passedOn, std::vector<int>({5, 60}));
}

TEST(MessageTest, RobotWithoutTeamIsNobodysEnemy)
{
    // x has no team, hence no program; it hears both enemies, which do not hear each other.
    Board board("A x b");
    // Removes x's team, so x runs no program and its send order never executes.
    board.robot('x')->setTeam(nullptr);
    auto send = [](RobotController* controller) { controller->transmit(); };
    board.setOrders({{'A', send}, {'b', send}, {'x', send}});
    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    // x hears both A and b, since neither counts as an enemy of a robot with no team.
    EXPECT_EQ(board.robot('x')->getNumOfMessages(), 2);
    // A and b hear nothing: they are enemies, and x never transmitted.
    EXPECT_EQ(board.robot('A')->getNumOfMessages(), 0);
    EXPECT_EQ(board.robot('b')->getNumOfMessages(), 0);
}

TEST(ConstructionTest, RobotBuiltThisTurnIsSeenRunsAndCanBeShot)
{
    // Base 0 can build into the free cell at row 0, column 1, between itself and a.
    Board board("0 . a");
    const Coord newcomerCell = Board::at(0, 1);
    int upperRuns = 0;
    int seenByA = -1;
    // Team 0 has no robot at the start, so every run of its program counts runs of the robot built
    // this turn.
    board.setProgram(0, [&upperRuns](RobotController*) { ++upperRuns; });
    // a records how many robots it sees and shoots the cell the newcomer appears in.
    board.setProgram(1, [&seenByA, newcomerCell](RobotController* controller) {
        seenByA = controller->getNumOfRobotsInView();
        controller->shootAt(newcomerCell);
    });

    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    // The robot built during playTurn is already in the world's list, placed at the end.
    ASSERT_EQ(board.getWorld().getRobots().size(), 2u);
    const GameRobot* newcomer = board.getWorld().getRobots().back();
    EXPECT_EQ(newcomer->getCoord(), newcomerCell);
    EXPECT_EQ(upperRuns, 1);
    // a sees the newcomer, its only neighbour robot, in the same turn it was built.
    EXPECT_EQ(seenByA, 1);
    // a's shot at the newcomer's cell is counted against it within the same turn.
    EXPECT_EQ(newcomer->getDamage(), 1);
}

TEST(ConstructionTest, BaseWithoutAFreeNeighbourBuildsNothingButStillWaits)
{
    Board board("A 0 B\n"
                " C D .");
    // The base's neighbours are all occupied by A, B, C and D.
    GameBase* base = board.baseAt(Board::at(0, 1));
    TurnResolver resolver(&board.getWorld());
    resolver.playTurn();
    // No robot was built: the count is still the four drawn robots.
    EXPECT_EQ(board.getWorld().getRobots().size(), 4u);
    resolver.endTurn();
    // The cooldown restarts in full even though nothing was built.
    EXPECT_EQ(base->getCooldown(), board.baseConfig(0).getConstructionCooldown());
}

TEST(PerceptionTest, RobotSeesFriendsFoesAndBasesInEnumerationOrder)
{
    // Around A: B nw, E ne, c w, a neutral base e, D sw, a neutral base se; G two cells east.
    const char* drawing = ". . . . .\n"
                          " . B E . .\n"
                          ". c A * G\n"
                          " . D * . .";
    // Distance 1 covers only the ring around A; distance 2 also reaches G.
    for (int viewDistance : {1, 2}) {
        SCOPED_TRACE(viewDistance);
        RobotConfig config;
        config.setViewDistance(viewDistance);
        Board board(drawing, config);
        std::vector<GameRobot*> robotsSeen;
        std::vector<Coord> basesSeen;
        // Every team-0 robot runs this program, but only A's run records anything, matched by its
        // cell.
        board.setProgram(0, [&](RobotController* controller) {
            if (controller->getCoord() != board.robot('A')->getCoord())
                return;
            // Reads the view through the GameRobot rather than the controller, to compare robot
            // pointers with Board letters.
            robotsSeen = board.robot('A')->getRobotsInView();
            for (int i = 0; i < controller->getNumOfBasesInView(); ++i)
                basesSeen.push_back(controller->getBaseInView(i)->getCoord());
        });
        TurnResolver resolver(&board.getWorld());
        resolver.playTurn();
        // D (sw), c (w), B (nw) and E (ne) follow the column-by-column order; G comes last as the
        // farthest column.
        EXPECT_EQ(lettersOf(board, robotsSeen), viewDistance == 1 ? "DcBE" : "DcBEG");
        // Both neutral bases are one cell away. The south-east one, in the earlier column, comes
        // before the eastern one.
        EXPECT_EQ(basesSeen, std::vector<Coord>({Board::at(3, 2), Board::at(2, 3)}));
    }
}

// A program's error stops the programs after it, but the turn settles what
// the programs before it decided, so that endTurn finishes it whole; the
// error names the team, its program and the turn.
// The order of the robot guide's picture: by column (getX) from west to east,
// and along each column from its southern end north-westwards.
//
//          11  15  18
//        7  10  14  17
//      3   6   @  13  16
//        2   5   9  12
//          1   4   8
TEST(PerceptionTest, RobotsInViewComeInTheRangeOrderOfTheGuide)
{
    // The drawing fills every cell within distance 2 of this centre with a robot, so the view is
    // full.
    const Coord centre(2, 2);
    std::string drawing;
    char letter = 'a';
    for (int row = 0; row < 5; ++row) {
        for (int k = 0; k < 7; ++k) {
            const Coord cell = Board::at(row, k);
            // A takes the centre; every other cell within distance 2 gets the next letter from
            // 'a', and the rest stay empty.
            drawing += cell == centre ? 'A' : cell.distanceTo(centre) <= 2 ? letter++ : '.';
            drawing += ' ';
        }
        drawing += '\n';
    }
    RobotConfig config;
    config.setViewDistance(2);
    // The same config goes to both teams, so the lower-case robots around A, which are its
    // enemies, also see distance 2.
    Board board(drawing, config, config);
    std::vector<Coord> seen;
    board.setOrders({{'A', [&seen](RobotController* controller) {
                          for (int i = 0; i < controller->getNumOfRobotsInView(); ++i)
                              seen.push_back(controller->getRobotInView(i)->getCoord());
                      }}});
    // Only playTurn is needed, because the view is recorded while A's order runs.
    TurnResolver(&board.getWorld()).playTurn();
    // The offsets (column, row) of the cells numbered 1 to 18 in the picture.
    const std::vector<Coord> numbered = {{-2, 2},  {-2, 1}, {-2, 0}, {-1, 2}, {-1, 1}, {-1, 0},
                                         {-1, -1}, {0, 2},  {0, 1},  {0, -1}, {0, -2}, {1, 1},
                                         {1, 0},   {1, -1}, {1, -2}, {2, 0},  {2, -1}, {2, -2}};
    // Converts each numbered offset into an absolute cell relative to the centre.
    std::vector<Coord> expected;
    for (const Coord& offset : numbered)
        expected.push_back(centre.plus(offset));
    EXPECT_EQ(seen, expected);
}

TEST(ProgramErrorTest, StopsLaterProgramsAndSettlesTheTurn)
{
    Board board("A B C d .");
    // The program name appears in the error text checked below.
    board.team(0)->setProgramName("./libevil.so");
    int turn = 0;
    bool cRan = false;
    const Coord dCell = board.robot('d')->getCoord();
    board.setOrders({{'A',
                      [&turn, &board](RobotController* controller) {
                          // A transmits every turn, so C's inbox shows whether messages are
                          // delivered in the failing turn.
                          controller->transmit();
                          if (turn == 2)
                              controller->shootAt(board.robot('d')->getCoord());
                      }},
                     {'B',
                      [&turn](RobotController* controller) {
                          // Direction 99 makes moveAt fail during turn 2; B runs after A, so A's
                          // shot and message are already recorded.
                          if (turn == 2)
                              controller->moveAt(99);
                      }},
                     {'C', [&turn, &cRan](RobotController*) { cRan = turn == 2; }},
                     {'d', [](RobotController* controller) { controller->moveAt(DIR_E); }}});

    TurnResolver resolver(&board.getWorld());
    turn = 1;
    resolver.playTurn();
    resolver.endTurn();
    ASSERT_EQ(board.robot('C')->getNumOfMessages(), 1);
    const Coord dMovedTo = board.robot('d')->getCoord();
    // Turn 1 ran normally: C heard A once and d moved one cell east.
    ASSERT_EQ(dMovedTo, dCell.atDirection(DIR_E));

    turn = 2;
    try {
        resolver.playTurn();
        ADD_FAILURE() << "the error was swallowed";
    } catch (const std::runtime_error& error) {
        // The resolver counts turns from 0, so the second playTurn is turn 1 in the message.
        EXPECT_STREQ(error.what(), "Team upper (./libevil.so) stopped the game in turn 1: direction out of range: 99");
    }
    EXPECT_FALSE(cRan) << "later programs do not run";
    // d did not move this time, so team 1's program never ran after team 0's failed.
    EXPECT_FALSE(board.robot('d')->isMoving()) << "nor do the other team's";
    // The single message C holds is this turn's delivery from A, because messages do not outlast
    // their turn.
    EXPECT_EQ(board.robot('C')->getNumOfMessages(), 1) << "messages are delivered";
    // A's shot at d, recorded before B's error, still lands.
    EXPECT_EQ(board.robot('d')->getDamage(), 1) << "shots are settled";
    EXPECT_TRUE(resolver.isTurnSettled());
    resolver.endTurn();
    // B, whose move failed, is left unharmed by the aborted turn.
    EXPECT_EQ(board.robot('B')->getHitpoints(), 5);
    EXPECT_FALSE(board.robot('A')->isShooting()) << "the turn ends whole";
    // A's weapon cooldown starts as usual after its shot, as it would in any turn that endTurn
    // finishes.
    EXPECT_EQ(board.robot('A')->getCooldown(), board.robotConfig(0).getWeaponCooldown());
    // Both turns count, including the one that failed.
    EXPECT_EQ(resolver.getTurn(), 2);
}

// A hole is a missing cell: robots never enter it, and they see, shoot and
// transmit across it as across any distance. Played on the dense picture of
// the map and, with a far-off cell added, through the map's own lookups.
TEST(HoleTest, RobotsWalkAroundHolesAndSeeShootAndTransmitAcrossThem)
{
    // The dense pass reads the map through its flat picture; the sparse pass, forced by the
    // far-off cell, uses the map's own lookups.
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse" : "dense");
        Board board(R"(
            A ~ ~ . c
             ~ ~ ~ . .
            B . ~ . .
             . . ~ d .
        )");
        if (sparse)
            board.getMap().addCell(Coord(4000, 3000));
        // Row 0, column 1 is a hole, drawn as '~'.
        const Coord hole = Board::at(0, 1);
        bool holeSeen = true;
        bool holeShootable = true;
        board.setOrders({{'A',
                          [&](RobotController* controller) {
                              // Both checks must fail for the hole to count as unseen: neither
                              // cellExists nor getCell may report it.
                              holeSeen = controller->cellExists(hole) || controller->getCell(hole) != nullptr;
                              holeShootable = controller->canShootAt(hole);
                              // A's move east, B's move north-east and d's move west all point
                              // into holes.
                              controller->moveAt(DIR_E);
                              controller->shootAt(board.robot('c')->getCoord());
                              controller->transmit();
                          }},
                         {'B', move(DIR_NE)},
                         {'d', move(DIR_W)}});
        TurnResolver resolver(&board.getWorld());
        resolver.playTurn();
        EXPECT_FALSE(holeSeen) << "a hole is no cell";
        EXPECT_FALSE(holeShootable);
        // B, d and c are seen through the holes, ordered by column and then from the south, as in
        // any view.
        EXPECT_EQ(lettersOf(board, board.robot('A')->getRobotsInView()), "Bdc")
            << "seen across the holes, in range order";
        EXPECT_FALSE(board.robot('A')->isMoving()) << "a move into a hole is refused";
        EXPECT_FALSE(board.robot('B')->isMoving());
        EXPECT_FALSE(board.robot('d')->isMoving());
        EXPECT_EQ(board.robot('c')->getDamage(), 1) << "shot across the holes";
        EXPECT_EQ(board.robot('B')->getNumOfMessages(), 1) << "heard across the holes";
        resolver.endTurn();
        EXPECT_EQ(board.draw(), Board::normalise(R"(
            A ~ ~ . c
             ~ ~ ~ . .
            B . ~ . .
             . . ~ d .
        )"));
    }
}

// Programs that record random intents of every kind, so that collisions,
// chains, shots at bases and messages all happen often on a small map.
void restlessProgram(RobotController* controller)
{
    // Picks a random direction for every robot each turn, so moves and collisions happen
    // constantly.
    controller->moveAt(nextRandom() % 7);
    if (nextRandom() % 3 == 0) {
        // Aims at a random cell near the robot, which may hit a robot, a base, an empty cell or no
        // cell at all.
        const Coord target = controller->getCoord().plus(Coord(nextRandom() % 7 - 3, nextRandom() % 7 - 3));
        controller->shootAt(target);
    }
    // Every robot writes a new random value, and only about half of them transmit it.
    controller->getOwnMessage()->write(0, nextRandom());
    if (nextRandom() % 2 == 0)
        controller->transmit();
    int heard = 0;
    for (int i = 0; i < controller->getNumOfMessages(); ++i)
        heard += controller->getMessage(i)->read(0);
    // Stores the sum of the values heard in memory slot 0, so that received messages feed into the
    // robot's state.
    controller->getMemory()->write(0, heard);
}

// A 14 by 12 field with a lake and a wall with two gaps, as a map file draws it.
std::shared_ptr<GameMap> fieldWithHoles()
{
    // The rectangle supplies only the coordinates; the returned map keeps those outside the lake
    // and the wall.
    const RectangularGameMap field(14, 12);
    auto map = std::make_shared<GameMap>();
    for (const Coord& coord : field.getAllCoords()) {
        const int row = coord.getRow();
        // Adding half the row to the column makes place follow the skew of the grid. For example,
        // row 4, column 2 gives place 4, which lies in the lake.
        const int place = coord.getCol() + row / 2;
        const bool lake = row >= 3 && row <= 7 && place >= 4 && place <= 7;
        // The wall runs along place 10 except in rows 2 and 9, which leaves the two gaps.
        const bool wall = place == 10 && row != 2 && row != 9;
        if (!lake && !wall)
            map->addCell(coord);
    }
    return map;
}

// One world for the dense-versus-sparse comparison, with three teams that all share one restless
// program.
struct Battlefield {
    GameWorld world;
    LocalScript program{restlessProgram};

    // Bases where another battlefield has them, or placed at random.
    Battlefield(bool sparse, bool holes, const Battlefield* sameBasesAs = nullptr)
    {
        // With holes, the map is built cell by cell; without them, it is a plain 14 by 12
        // rectangle.
        std::shared_ptr<GameMap> map = holes ? fieldWithHoles() : std::make_shared<RectangularGameMap>(14, 12);
        if (sparse)
            map->addCell(Coord(4000, 3000)); // too far off for a dense picture of the map
        world.setMap(map);
        for (int team = 0; team < 3; ++team)
            world.addTeam("team" + std::to_string(team), &program);
        // A weapon cooldown of 1 lets robots fire almost every turn, which makes shots frequent.
        for (Team* team : world.getTeams())
            team->getRobotConfig()->setWeaponCooldown(1);
        if (!sameBasesAs) {
            world.placeBases(9, 3, 5);
            return;
        }
        // Copies every base's owner, by team id, and its cell from the other battlefield, so both
        // worlds start identical.
        for (const GameBase* base : sameBasesAs->world.getBases())
            world.addBase(base->hasTeam() ? world.getTeams()[static_cast<std::size_t>(base->getTeam()->getId())]
                                          : nullptr,
                          base->getCoord());
    }

    // Everything a turn decides about every robot, in robot order.
    std::string describe() const
    {
        // Lists, in robot order, each robot's cell, the robots and bases it sees, the values it
        // heard, whether it moves, and its damage, followed by every base's team and hitpoints.
        // Two runs match only if they settled every turn alike.
        std::string text;
        for (const GameRobot* robot : world.getRobots()) {
            text += std::to_string(robot->getId()) + "@" + coordToString(robot->getCoord()) + " sees";
            for (const GameRobot* seen : robot->getRobotsInView())
                text += " r" + std::to_string(seen->getId());
            for (const GameBase* seen : robot->getBasesInView())
                text += " b" + std::to_string(seen->getId());
            text += " hears";
            for (int i = 0; i < robot->getNumOfMessages(); ++i)
                text += " " + std::to_string(robot->getMessage(i)->read(0));
            text +=
                " moving " + std::to_string(robot->isMoving()) + " damage " + std::to_string(robot->getDamage()) + "\n";
        }
        for (const GameBase* base : world.getBases())
            text += "base " + std::to_string(base->getId()) + " team " +
                    std::to_string(base->hasTeam() ? base->getTeam()->getId() : -1) + " hp " +
                    std::to_string(base->getHitpoints()) + "\n";
        return text;
    }
};

// The turn reads a dense map through a flat picture of it and a sparse one
// through the map's own lookups; both must settle every turn alike.
TEST(BattleTest, DenseAndSparseMapsPlayTheSameGame)
{
    for (bool holes : {false, true}) {
        SCOPED_TRACE(holes ? "a map with holes" : "a rectangular map");
        Battlefield dense(false, holes);
        Battlefield sparse(true, holes, &dense);
        TurnResolver denseResolver(&dense.world);
        TurnResolver sparseResolver(&sparse.world);
        std::size_t mostRobots = 0;
        for (int turn = 0; turn < 60; ++turn) {
            // Both games reseed to the same value before their turns, so the restless programs
            // draw the same random numbers in each world.
            seedRandom(100 + turn);
            denseResolver.playTurn();
            seedRandom(100 + turn);
            sparseResolver.playTurn();
            // The comparison happens before endTurn, while the view, messages, moves and damage of
            // the turn are still visible.
            ASSERT_EQ(dense.describe(), sparse.describe()) << "turn " << turn;
            denseResolver.endTurn();
            sparseResolver.endTurn();
            mostRobots = std::max(mostRobots, dense.world.getRobots().size());
            // Every surviving robot stands on a real cell, never on a hole.
            for (const GameRobot* robot : dense.world.getRobots())
                ASSERT_TRUE(dense.world.getMap()->hasCell(robot->getCoord())) << "a robot on a hole";
        }
        // Without enough robots, the comparison would cover too few conflicts to mean much.
        EXPECT_GT(mostRobots, 30u) << "the map should have become crowded";
    }
}

// Builds a battle of four teams on an open map and checks after every turn
// that the map and the robot list agree.
TEST(BattleTest, LongBattleKeepsMapAndRobotListConsistent)
{
    GameWorld world;
    world.setMap(std::make_shared<RectangularGameMap>(24, 24));
    // The even-numbered teams run smartbot and the odd-numbered ones run bot.
    LocalScript smart(smartbot);
    LocalScript simple(bot);
    for (int team = 0; team < 4; ++team)
        world.addTeam("team" + std::to_string(team), team % 2 ? &simple : &smart);
    world.placeBases(8, 2, 7);
    // Fixes the random sequence so the 300-turn battle always plays out the same way.
    seedRandom(11);

    TurnResolver resolver(&world);
    int robotsSeen = 0;
    for (int turn = 0; turn < 300; ++turn) {
        resolver.playTurn();
        resolver.endTurn();
        std::set<Coord> occupied;
        std::int32_t lastId = -1;
        for (const GameRobot* robot : world.getRobots()) {
            // Robot ids must strictly increase along the list, since robots are kept in creation
            // order.
            ASSERT_GT(robot->getId(), lastId) << "robot list in creation order";
            lastId = robot->getId();
            ASSERT_TRUE(occupied.insert(robot->getCoord()).second) << "two robots in one cell";
            // The cell at the robot's coordinate must point back at that same robot.
            ASSERT_EQ(world.getMap()->getCell(robot->getCoord())->getRobot(), robot);
            ASSERT_GT(robot->getHitpoints(), 0);
            // After endTurn, no robot may still be moving, shooting or transmitting.
            ASSERT_FALSE(robot->isMoving() || robot->isShooting() || robot->isTransmitting());
        }
        int robotCells = 0;
        for (const Coord& coord : world.getMap()->getAllCoords())
            robotCells += world.getMap()->getCell(coord)->isRobotHere() ? 1 : 0;
        // The number of occupied cells must equal the list length, which catches cells left
        // pointing at removed robots.
        ASSERT_EQ(robotCells, static_cast<int>(world.getRobots().size()));
        robotsSeen = std::max(robotsSeen, robotCells);
    }
    EXPECT_GT(robotsSeen, 20) << "the battle should have grown armies";
}

} // namespace

TEST(ProgramCallTest, EveryCallKnowsItsTeamRobotTurnAndSeed)
{
    Board board("A . b");
    // The 77 given to placeBases shows up below as the seed of every program call.
    board.getWorld().placeBases(0, 0, 77);
    std::vector<std::string> calls;
    // The same recorder serves both teams and reads the call that is currently running.
    const auto record = [&calls](RobotController*) {
        const ProgramCall& call = currentProgramCall();
        calls.push_back(call.team->getName() + " robot " + std::to_string(call.robotId) + " turn " +
                        std::to_string(call.turn) + " seed " + std::to_string(call.seed));
    };
    board.setProgram(0, record);
    board.setProgram(1, record);

    TurnResolver resolver(&board.getWorld());
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_EQ(resolver.getTurn(), turn);
        resolver.playTurn();
        resolver.endTurn();
    }
    // In each turn, team upper's robot 0 runs before team lower's robot 1, and the turn number
    // follows the resolver's zero-based counter.
    EXPECT_EQ(calls, (std::vector<std::string>{"upper robot 0 turn 0 seed 77", "lower robot 1 turn 0 seed 77",
                                               "upper robot 0 turn 1 seed 77", "lower robot 1 turn 1 seed 77"}));
    // Once no program is running, the current call has no team.
    EXPECT_EQ(currentProgramCall().team, nullptr);
}
