/*
 * Tests the views a script gets of robots, bases and cells on a Board built from one text row.
 * Each view pairs the viewed object with an observer robot. Team, enmity, distance and range
 * answers depend on that pairing, while the figures for hitpoints, cooldowns and distances are the
 * viewed object's own. Cell views may keep their occupant views in a ScriptViewArena or without
 * one, and both ways must give the same answers. The last test checks that dynamic_cast tells
 * robot, base and controller views apart.
 */
#include "krellix/ScriptBase.h"
#include "krellix/ScriptCell.h"
#include "krellix/ScriptRobot.h"
#include "krellix/ScriptRobotController.h"
#include "krellix/ScriptViewArena.h"
#include "support/Board.h"

#include <gtest/gtest.h>

using namespace krellix;
using krellix::test::Board;

namespace {

// The three distances differ (view 5, shoot 3, transmit 4) so that each range test can tell which
// one was used.
RobotConfig observerConfig()
{
    RobotConfig config;
    config.setViewDistance(5);
    config.setShootDistance(3);
    config.setTransmitDistance(4);
    return config;
}

TEST(RobotViewTest, AnswersFromTheObserversSide)
{
    RobotConfig lower;
    lower.setHitpoints(7);
    lower.setWeaponCooldown(4);
    lower.setViewDistance(6);
    lower.setShootDistance(2);
    lower.setTransmitDistance(9);
    // A and B share team 0 and c is on team 1. lower configures c, which is why c reports 7
    // maximum hitpoints.
    Board board("A B c", observerConfig(), lower);
    GameRobot* enemy = board.robot('c');
    enemy->setShootCoord(enemy->getCoord());
    enemy->addDamage(2);
    // c shoots once and takes 2 damage, so after the turn it has 7 - 2 = 5 hitpoints and its
    // weapon cooldown stands at the full 4.
    enemy->finishTurn();

    ScriptRobot friendView(board.robot('B'), board.robot('A'));
    EXPECT_FALSE(friendView.isEnemy());
    EXPECT_FALSE(friendView.isNeutral());
    EXPECT_EQ(friendView.getTeamId(), 0);
    // B has never shot, so it can shoot.
    EXPECT_TRUE(friendView.canShoot());

    ScriptRobot enemyView(enemy, board.robot('A'));
    EXPECT_TRUE(enemyView.isEnemy());
    EXPECT_FALSE(enemyView.isNeutral());
    EXPECT_EQ(enemyView.getTeamId(), 1);
    EXPECT_EQ(enemyView.getCoord(), Board::at(0, 2));
    // c stands two places from A in row 0.
    EXPECT_EQ(enemyView.getDistanceTo(), 2);
    EXPECT_EQ(enemyView.getHitpoints(), 5);
    EXPECT_EQ(enemyView.getMaxHitpoints(), 7);
    EXPECT_EQ(enemyView.getWeaponCooldown(), 4);
    EXPECT_EQ(enemyView.getMaxWeaponCooldown(), 4);
    EXPECT_FALSE(enemyView.canShoot());
    EXPECT_EQ(enemyView.getViewDistance(), 6);
    EXPECT_EQ(enemyView.getShootDistance(), 2);
    EXPECT_EQ(enemyView.getTransmitDistance(), 9);

    // The enemy sees the observer as an enemy too, from its own distances.
    ScriptRobot reverse(board.robot('A'), enemy);
    EXPECT_TRUE(reverse.isEnemy());
    // Here c is the observer with shoot distance 2, and A is exactly 2 away, so this holds only
    // because the range bound is inclusive.
    EXPECT_TRUE(reverse.isInShootRange());
}

TEST(RobotViewTest, RangesAreInclusiveAndUseTheObserversDistances)
{
    // The observer A sees 5, shoots 3 and transmits 4 cells far; B..E stand 3..6 cells away.
    Board board("A . . B C D E", observerConfig());
    struct Expected {
        char letter;
        int distance;
        bool inView, inShoot, inTransmit;
    };
    // B at distance 3 is inside all three ranges. C at 4 is in view and transmit range but beyond
    // shoot 3. D at 5 is only in view, and E at 6 is in none.
    for (const Expected& e : {Expected{'B', 3, true, true, true}, Expected{'C', 4, true, false, true},
                              Expected{'D', 5, true, false, false}, Expected{'E', 6, false, false, false}}) {
        SCOPED_TRACE(e.letter);
        ScriptRobot view(board.robot(e.letter), board.robot('A'));
        EXPECT_EQ(view.getDistanceTo(), e.distance);
        EXPECT_EQ(view.isInViewRange(), e.inView);
        EXPECT_EQ(view.isInShootRange(), e.inShoot);
        EXPECT_EQ(view.isInTransmitRange(), e.inTransmit);
    }
}

TEST(BaseViewTest, NeutralAndTeamBases)
{
    Board board("A * 1");
    GameRobot* observer = board.robot('A');

    ScriptBase neutral(board.baseAt(Board::at(0, 1)), observer);
    EXPECT_EQ(neutral.getTeamId(), -1);
    EXPECT_TRUE(neutral.isNeutral());
    EXPECT_FALSE(neutral.isEnemy());
    // A neutral base reports itself as not active.
    EXPECT_FALSE(neutral.isActive());
    EXPECT_EQ(neutral.getDistanceTo(), 1);

    board.baseConfig(1).setHitpoints(14);
    board.baseConfig(1).setConstructionCooldown(6);
    GameBase* owned = board.baseAt(Board::at(0, 2));
    owned->setConfig(board.team(1)->getBaseConfig());
    owned->finishTurn(); // waits the full cooldown after a construction turn
    owned->finishTurn();
    // 14 - 3 leaves 11 hitpoints. After the two turns the construction cooldown reads 5 of 6.
    owned->applyDamage(3);
    ScriptBase enemy(owned, observer);
    EXPECT_EQ(enemy.getTeamId(), 1);
    EXPECT_FALSE(enemy.isNeutral());
    EXPECT_TRUE(enemy.isEnemy());
    EXPECT_TRUE(enemy.isActive());
    EXPECT_EQ(enemy.getHitpoints(), 11);
    EXPECT_EQ(enemy.getMaxHitpoints(), 14);
    EXPECT_EQ(enemy.getConstructionCooldown(), 5);
    EXPECT_EQ(enemy.getMaxConstructionCooldown(), 6);
}

// The bool parameter chooses whether occupant views live in the arena or not.
class CellViewTest : public ::testing::TestWithParam<bool> {
protected:
    // With and without an arena for the occupant views.
    ScriptViewArena arena;
    ScriptViewArena* arenaOrNull() { return GetParam() ? &arena : nullptr; }
};

TEST_P(CellViewTest, TellsWhatStandsThereAndKeepsOneOccupantView)
{
    Board board("A . b *");
    GameRobot* observer = board.robot('A');
    const ScriptCell empty(board.getMap().getCell(Board::at(0, 1)), observer, arenaOrNull());
    const ScriptCell robotCell(board.getMap().getCell(Board::at(0, 2)), observer, arenaOrNull());
    const ScriptCell baseCell(board.getMap().getCell(Board::at(0, 3)), observer, arenaOrNull());

    EXPECT_EQ(empty.getCoord(), Board::at(0, 1));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isRobotHere());
    EXPECT_FALSE(empty.isBaseHere());
    EXPECT_EQ(empty.getRobot(), nullptr);
    EXPECT_EQ(empty.getBase(), nullptr);

    EXPECT_FALSE(robotCell.isEmpty());
    EXPECT_TRUE(robotCell.isRobotHere());
    EXPECT_FALSE(robotCell.isBaseHere());
    EXPECT_EQ(robotCell.getBase(), nullptr);
    Robot* occupant = robotCell.getRobot();
    ASSERT_NE(occupant, nullptr);
    // Asking twice returns the same pointer, so a cell keeps one occupant view and does not make a
    // new one per call.
    EXPECT_EQ(robotCell.getRobot(), occupant);
    EXPECT_EQ(occupant->getCoord(), Board::at(0, 2));
    EXPECT_TRUE(occupant->isEnemy()) << "seen by the cell's observer";
    EXPECT_EQ(occupant->getDistanceTo(), 2);

    EXPECT_TRUE(baseCell.isBaseHere());
    EXPECT_FALSE(baseCell.isRobotHere());
    EXPECT_EQ(baseCell.getRobot(), nullptr);
    Base* base = baseCell.getBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(baseCell.getBase(), base);
    EXPECT_TRUE(base->isNeutral());
}

INSTANTIATE_TEST_SUITE_P(Storage, CellViewTest, ::testing::Values(false, true));

TEST(ViewCastTest, CheckedCastsFindTheViewsKind)
{
    Board board("A b *");
    ScriptRobot robotView(board.robot('b'), board.robot('A'));
    ScriptBase baseView(board.baseAt(Board::at(0, 2)), board.robot('A'));

    Object* robotObject = &robotView;
    Object* baseObject = &baseView;
    EXPECT_EQ(dynamic_cast<Robot*>(robotObject), static_cast<Robot*>(&robotView));
    EXPECT_EQ(dynamic_cast<Base*>(robotObject), nullptr);
    EXPECT_EQ(dynamic_cast<Base*>(baseObject), static_cast<Base*>(&baseView));
    EXPECT_EQ(dynamic_cast<Robot*>(baseObject), nullptr);
    // A robot view of another robot is not a controller; only ScriptRobotController, which
    // controls the observer itself, is.
    EXPECT_EQ(dynamic_cast<RobotController*>(static_cast<Robot*>(&robotView)), nullptr);

    ScriptRobotController controller(board.robot('A'), &board.getMap());
    Robot* own = &controller;
    EXPECT_EQ(dynamic_cast<RobotController*>(own), static_cast<RobotController*>(&controller));
    Object* ownObject = own;
    // Through the Object interface the controller still reports A's coordinate.
    EXPECT_EQ(ownObject->getCoord(), board.robot('A')->getCoord());
    EXPECT_EQ(dynamic_cast<Base*>(ownObject), nullptr);
}

} // namespace
