/*
 * Tests the game's objects: teams and their parameter sets, robots' intents, cooldowns, damage,
 * debug text, view lists and inbox, and the capture and construction arithmetic of bases. Objects
 * are built directly from RobotConfig and BaseConfig values made by small helpers, with no map
 * involved, and finishTurn is called by hand to step through turns. Many tests are tables of cases
 * run under SCOPED_TRACE, so a failure names its case. Each case builds a fresh object, so nothing
 * carries over from one case to the next.
 */
#include "krellix/GameBase.h"
#include "krellix/GameRobot.h"
#include "krellix/LocalScript.h"
#include "krellix/Team.h"

#include "support/Messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using krellix::BaseConfig;
using krellix::Coord;
using krellix::GameBase;
using krellix::GameRobot;
using krellix::RobotConfig;
using krellix::Team;

namespace {

Coord rc(int row, int column)
{
    // Same row, column helper as in the map tests; Coord takes the column first.
    return Coord(column, row);
}

// Builds a new parameter set on each call, so a test that changes one, such as the message size,
// affects no other robot.
std::shared_ptr<RobotConfig> robotConfig(int hitpoints = 5, int weaponCooldown = 5, int shootDistance = 5)
{
    auto config = std::make_shared<RobotConfig>();
    config->setHitpoints(hitpoints);
    config->setWeaponCooldown(weaponCooldown);
    config->setShootDistance(shootDistance);
    return config;
}

std::shared_ptr<BaseConfig> baseConfig(int hitpoints, int constructionCooldown)
{
    auto config = std::make_shared<BaseConfig>();
    config->setHitpoints(hitpoints);
    config->setConstructionCooldown(constructionCooldown);
    return config;
}

std::vector<int> inboxValues(const GameRobot& robot, int index)
{
    // Dereferences the message at index without a check, so callers first make sure the inbox
    // holds that many messages.
    return krellix::test::valuesOf(*robot.getMessage(index));
}

TEST(Team, StartsWithItsOwnDefaultParameterSets)
{
    krellix::LocalScript program;
    Team team(3, "reds", &program);
    EXPECT_EQ(team.getId(), 3);
    EXPECT_EQ(team.getName(), "reds");
    EXPECT_EQ(team.getScript(), &program);
    ASSERT_NE(team.getRobotConfig(), nullptr);
    ASSERT_NE(team.getBaseConfig(), nullptr);
    EXPECT_EQ(team.getRobotConfig()->getHitpoints(), 5);
    EXPECT_EQ(team.getBaseConfig()->getHitpoints(), 10);
    // Compares pointers: the team holds its own BaseConfig object, not the shared default one.
    EXPECT_NE(team.getBaseConfig(), krellix::defaultBaseConfig()) << "a team's set is its own";

    auto own = baseConfig(3, 1);
    team.setBaseConfig(own);
    EXPECT_EQ(team.getBaseConfig(), own);
}

TEST(GameRobot, NewRobotTakesItsParameterSet)
{
    auto config = robotConfig(7, 3, 4);
    config->setMemorySize(12);
    config->setMessageSize(3);
    config->setViewDistance(6);
    config->setTransmitDistance(9);
    const GameRobot robot(4, config);

    EXPECT_EQ(robot.getId(), 4);
    // Robots report type 0, while bases report type 1, as ParameterSetAndReset checks.
    EXPECT_EQ(robot.getType(), 0);
    EXPECT_EQ(robot.getHitpoints(), 7);
    EXPECT_EQ(robot.getMaxHitpoints(), 7);
    EXPECT_EQ(robot.getMaxCooldown(), 3);
    EXPECT_EQ(robot.getDamage(), 0);
    EXPECT_EQ(robot.getCooldown(), 0);
    EXPECT_EQ(robot.getViewDistance(), 6);
    EXPECT_EQ(robot.getShootDistance(), 4);
    EXPECT_EQ(robot.getTransmitDistance(), 9);
    EXPECT_FALSE(robot.isMoving() || robot.isShooting() || robot.isTransmitting());
    EXPECT_EQ(robot.getMoveCoord(), Coord());
    EXPECT_EQ(robot.getShootCoord(), Coord());
    EXPECT_EQ(robot.getCoord(), Coord());
    EXPECT_FALSE(robot.hasTeam());
    EXPECT_EQ(robot.getMemory()->getSize(), 12);
    EXPECT_EQ(robot.getOwnMessage()->getSize(), 3);
    // Index 11 is the last of the 12 memory slots, and new memory reads as zero.
    EXPECT_EQ(robot.getMemory()->read(11), 0);
    EXPECT_EQ(robot.getNumOfMessages(), 0);
    EXPECT_EQ(robot.getNumOfRobotsInView(), 0);
    EXPECT_EQ(robot.getNumOfBasesInView(), 0);
    EXPECT_FALSE(robot.isDead());
}

TEST(GameObject, EnemiesNeedTwoDifferentTeams)
{
    Team red(0, "red", nullptr);
    Team blue(1, "blue", nullptr);
    GameRobot redOne(0, robotConfig());
    GameRobot redTwo(1, robotConfig());
    GameRobot blueOne(2, robotConfig());
    GameBase neutral(0, baseConfig(10, 5));
    GameBase blueBase(1, baseConfig(10, 5));
    redOne.setTeam(&red);
    redTwo.setTeam(&red);
    blueOne.setTeam(&blue);
    blueBase.setTeam(&blue);

    struct Case {
        const char* name;
        const krellix::GameObject& a;
        const krellix::GameObject& b;
        bool enemies;
    };
    // isEnemy is true only when both objects have teams and those teams differ. Mixed pairs are
    // tried in both orders to show the answer does not depend on which side asks.
    const Case cases[] = {
        {"robots of teams 0 and 1", redOne, blueOne, true},
        {"robots of teams 1 and 0", blueOne, redOne, true},
        {"two robots of team 0", redOne, redTwo, false},
        {"robot and a neutral base", redOne, neutral, false},
        {"neutral base and a robot", neutral, redOne, false},
        {"robot and an enemy base", redOne, blueBase, true},
        {"robot and its own team's base", blueOne, blueBase, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.isEnemy(c.b), c.enemies);
    }
}

TEST(GameRobot, MoveIntentOnlyForANeighbour)
{
    struct Case {
        const char* name;
        Coord target;
        bool moving;
    };
    // Around (4,4), the neighbours include (3,5) and (5,3). (5,5) differs by one in both row and
    // column, but those same-sign changes add up to two steps.
    const Case cases[] = {
        {"own cell", rc(4, 4), false},
        {"neighbour ne", rc(3, 5), true},
        {"neighbour sw", rc(5, 3), true},
        {"two steps away", rc(6, 4), false},
        {"not a neighbour although both offsets are 1", rc(5, 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRobot robot(0, robotConfig());
        robot.setCoord(rc(4, 4));
        robot.setMoveCoord(c.target);
        EXPECT_EQ(robot.getMoveCoord(), c.target);
        EXPECT_EQ(robot.isMoving(), c.moving);
        EXPECT_EQ(robot.isNeighbour(c.target), c.moving);
        // When the robot is not moving, the destination falls back to its own coordinate, even
        // though the move target stays stored.
        EXPECT_EQ(robot.getDestination(), c.moving ? c.target : rc(4, 4));
    }
}

TEST(GameRobot, ShootIntentWithinRangeAndWhenReady)
{
    struct Case {
        const char* name;
        Coord target;
        bool shooting;
    };
    // Shoot distance 3 from (0,0).
    const Case cases[] = {
        {"own cell", rc(0, 0), true},
        {"at the range", rc(3, -3), true},
        {"just beyond", rc(2, 2), false},
        {"far", rc(-10, 0), false},
    };
    // Distance counts hex steps. (3,-3) is exactly 3 from (0,0) because the row and column changes
    // have opposite signs, while (2,2) is 4 because same-sign changes add. Aiming at the robot's
    // own cell is allowed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRobot robot(0, robotConfig(5, 2, 3));
        robot.setShootCoord(c.target);
        EXPECT_EQ(robot.getShootCoord(), c.target);
        EXPECT_EQ(robot.isShooting(), c.shooting);
        EXPECT_EQ(robot.canShootAt(c.target), c.shooting);

        // Straight after a shot the weapon is cooling down.
        robot.setShootCoord(rc(0, 0));
        // Shooting at (0,0) is always in range, so this turn fires and finishTurn starts the
        // 2-turn weapon cooldown.
        robot.finishTurn();
        EXPECT_FALSE(robot.canShoot());
        // The target is still stored; only the intent is refused while the weapon cools down.
        robot.setShootCoord(c.target);
        EXPECT_FALSE(robot.isShooting());
        EXPECT_EQ(robot.getShootCoord(), c.target);
    }
}

TEST(GameRobot, WeaponCooldownTimeline)
{
    GameRobot robot(0, robotConfig(5, 5));
    std::vector<int> shotTurns;
    std::vector<int> cooldownAfterTurn;
    // A cooldown of 5 means one shot every 6 turns. finishTurn after a shot sets the cooldown to
    // 5, each later finishTurn lowers it by one, and the robot fires again in the turn that starts
    // at 0.
    for (int turn = 0; turn < 14; ++turn) {
        robot.setShootCoord(rc(1, 0));
        if (robot.isShooting())
            shotTurns.push_back(turn);
        robot.finishTurn();
        cooldownAfterTurn.push_back(robot.getCooldown());
    }
    EXPECT_EQ(shotTurns, (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(cooldownAfterTurn, (std::vector<int>{5, 4, 3, 2, 1, 0, 5, 4, 3, 2, 1, 0, 5, 4}));
}

TEST(GameRobot, DamageOfATurn)
{
    struct Case {
        const char* name;
        int hitpoints;
        int damage;
        bool dead;
        int hitpointsAfter;
    };
    const Case cases[] = {
        {"no damage", 5, 0, false, 5},
        {"one short of the hitpoints", 5, 4, false, 1},
        {"exactly the hitpoints", 5, 5, true, 0},
        {"more than the hitpoints", 5, 9, true, 0},
        {"negative damage heals no further than the maximum", 5, -3, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRobot robot(0, robotConfig(c.hitpoints));
        // Damage is added in two calls to check that it accumulates. The first call carries 1 only
        // for positive damage, so zero and negative totals still add up exactly.
        robot.addDamage(c.damage > 0 ? 1 : 0);
        robot.addDamage(c.damage - (c.damage > 0 ? 1 : 0));
        EXPECT_EQ(robot.getDamage(), c.damage);
        // isDead already counts pending damage before the turn ends: it is true once the damage
        // reaches the hitpoints.
        EXPECT_EQ(robot.isDead(), c.dead);
        // finishTurn subtracts the damage, clamps the result between 0 and the maximum, and clears
        // the damage, so -3 on full hitpoints stays at 5.
        robot.finishTurn();
        EXPECT_EQ(robot.getHitpoints(), c.hitpointsAfter);
        EXPECT_EQ(robot.getDamage(), 0);
    }
}

TEST(GameRobot, ApplyDamageStaysWithinZeroAndMaximum)
{
    GameRobot robot(0, robotConfig(5));
    // applyDamage changes hitpoints at once, with the same bounds: 5 - 2 = 3, healing by 10 stops
    // at 5, and 50 damage stops at 0.
    robot.applyDamage(2);
    EXPECT_EQ(robot.getHitpoints(), 3);
    robot.applyDamage(-10);
    EXPECT_EQ(robot.getHitpoints(), 5);
    robot.applyDamage(50);
    EXPECT_EQ(robot.getHitpoints(), 0);
    EXPECT_TRUE(robot.isDead());
    robot.addDamage(1);
    robot.clearDamage();
    EXPECT_EQ(robot.getDamage(), 0);
}

TEST(GameRobot, FinishTurnClearsIntentsButKeepsTargetsAndBuffers)
{
    GameRobot robot(0, robotConfig());
    robot.setCoord(rc(2, 2));
    robot.setMoveCoord(rc(2, 3));
    robot.setShootCoord(rc(0, 2));
    robot.transmit();
    robot.getMemory()->write(0, 11);
    robot.getOwnMessage()->write(1, 12);
    ASSERT_TRUE(robot.isMoving() && robot.isShooting() && robot.isTransmitting());

    // finishTurn clears the moving, shooting and transmitting flags but keeps both target
    // coordinates and the memory and message contents, so getDestination falls back to the robot's
    // own cell.
    robot.finishTurn();
    EXPECT_FALSE(robot.isMoving() || robot.isShooting() || robot.isTransmitting());
    EXPECT_EQ(robot.getMoveCoord(), rc(2, 3));
    EXPECT_EQ(robot.getShootCoord(), rc(0, 2));
    EXPECT_EQ(robot.getDestination(), rc(2, 2));
    EXPECT_EQ(robot.getMemory()->read(0), 11);
    EXPECT_EQ(robot.getOwnMessage()->read(1), 12);

    robot.setMoveCoord(rc(2, 1));
    robot.transmit();
    // cancelMove and cancelTransmit clear only their flags, leaving the stored move coordinate.
    robot.cancelMove();
    robot.cancelTransmit();
    EXPECT_FALSE(robot.isMoving() || robot.isTransmitting());
    EXPECT_EQ(robot.getMoveCoord(), rc(2, 1));
}

TEST(GameRobot, DebugTextIsCutAt256BytesWithoutSplittingACharacter)
{
    const std::string a(250, 'a');
    const std::string e = "\xc3\xa9";             // é, two bytes
    const std::string euro = "\xe2\x82\xac";      // €, three bytes
    const std::string smile = "\xf0\x9f\x98\x80"; // four bytes
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
    };
    // The limit is 256 bytes, and a character that would cross it is dropped whole. With 250 'a'
    // plus 5 digits, é would take bytes 256 and 257, so the text stops at 255 bytes. With 4
    // digits, é ends exactly at byte 256 and is kept. Bytes that begin no character are cut
    // plainly at 256.
    const Case cases[] = {
        {"short", "plan: east", "plan: east"},
        {"exactly the limit", std::string(256, 'x'), std::string(256, 'x')},
        {"longer", std::string(300, 'x'), std::string(256, 'x')},
        {"two-byte character across the cut", a + "12345" + e + "tail", a + "12345"},
        {"two-byte character ending at the cut", a + "1234" + e + "tail", a + "1234" + e},
        {"three-byte character across the cut", a + "1234" + euro + "tail", a + "1234"},
        {"three-byte character ending at the cut", a + "123" + euro + "tail", a + "123" + euro},
        {"four-byte character across the cut", a + "123" + smile + "tail", a + "123"},
        {"four-byte character ending at the cut", a + "12" + smile + "tail", a + "12" + smile},
        {"bytes that are not text", a + std::string(20, '\x80'), a + std::string(6, '\x80')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRobot robot(0, robotConfig());
        robot.setDebugText(c.text);
        EXPECT_EQ(robot.getDebugText(), c.kept);
    }
}

TEST(GameRobot, ProgramReportStartsEmptyAndIsClearedAtOnce)
{
    GameRobot robot(0, robotConfig());
    EXPECT_EQ(robot.getDebugText(), "");
    // A robot with no report shows work used -1 and no exceeded budget, the same state that
    // clearProgramReport returns to.
    EXPECT_EQ(robot.getWorkUsed(), -1);
    EXPECT_FALSE(robot.isBudgetExceeded());

    robot.setDebugText("hold");
    robot.setWorkReport({1200, true});
    EXPECT_EQ(robot.getWorkUsed(), 1200);
    EXPECT_TRUE(robot.isBudgetExceeded());
    // finishTurn leaves the report in place; only clearProgramReport removes it.
    robot.finishTurn();
    EXPECT_EQ(robot.getDebugText(), "hold") << "the snapshot after the turn still shows it";

    robot.clearProgramReport();
    EXPECT_EQ(robot.getDebugText(), "");
    EXPECT_EQ(robot.getWorkUsed(), -1);
    EXPECT_FALSE(robot.isBudgetExceeded());
}

TEST(GameRobot, ViewListsAndInboxIndices)
{
    GameRobot robot(0, robotConfig());
    GameRobot seen(1, robotConfig());
    GameBase base(0, baseConfig(10, 5));
    robot.addRobotInView(&seen);
    robot.addBaseInView(&base);
    robot.receiveMessage(krellix::ScriptMessage(2));

    EXPECT_EQ(robot.getRobotInView(0), &seen);
    // An index past the end gives nullptr, while a negative index throws out_of_range.
    EXPECT_EQ(robot.getRobotInView(1), nullptr);
    EXPECT_EQ(robot.getBaseInView(0), &base);
    EXPECT_EQ(robot.getBaseInView(1), nullptr);
    EXPECT_NE(robot.getMessage(0), nullptr);
    EXPECT_EQ(robot.getMessage(1), nullptr);
    EXPECT_THROW(robot.getRobotInView(-1), std::out_of_range);
    EXPECT_THROW(robot.getBaseInView(-1), std::out_of_range);
    EXPECT_THROW(robot.getMessage(-1), std::out_of_range);

    robot.clearView();
    robot.clearMessages();
    EXPECT_EQ(robot.getNumOfRobotsInView(), 0);
    EXPECT_EQ(robot.getNumOfBasesInView(), 0);
    EXPECT_EQ(robot.getNumOfMessages(), 0);
    EXPECT_EQ(robot.getRobotInView(0), nullptr);
}

TEST(GameRobot, ReceivedMessagesAreCopiesInArrivalOrder)
{
    auto small = robotConfig();
    small->setMessageSize(2);
    GameRobot sender(0, small);
    GameRobot other(1, robotConfig());
    GameRobot receiver(2, robotConfig());

    sender.getOwnMessage()->write(0, 7);
    sender.getOwnMessage()->write(1, 8);
    // receiveMessage stores a copy, so the later write of 99 into the sender's message does not
    // reach the inbox.
    receiver.receiveMessage(*sender.getOwnMessage());
    sender.getOwnMessage()->write(0, 99);
    // Each message keeps its own size: other's has the default 64 slots, the sender's only 2.
    other.getOwnMessage()->write(63, 5);
    receiver.receiveMessage(*other.getOwnMessage());

    ASSERT_EQ(receiver.getNumOfMessages(), 2);
    EXPECT_EQ(inboxValues(receiver, 0), (std::vector<int>{7, 8}));
    EXPECT_EQ(receiver.getMessage(1)->getSize(), 64);
    EXPECT_EQ(receiver.getMessage(1)->read(63), 5);
    // A copy both ways: what the receiver writes stays its own.
    receiver.getMessage(0)->write(1, 42);
    EXPECT_EQ(inboxValues(receiver, 0), (std::vector<int>{7, 42}));
    EXPECT_EQ(sender.getOwnMessage()->read(1), 8);
}

// A base's end of turn: only a single attacking team's damage counts, and a
// base brought down changes hands with full hitpoints.
TEST(GameBase, CaptureArithmetic)
{
    Team red(0, "red", nullptr);
    Team blue(1, "blue", nullptr);
    red.setBaseConfig(baseConfig(10, 5));
    blue.setBaseConfig(baseConfig(12, 3));

    struct Case {
        const char* name;
        Team* owner;
        int startHitpoints;
        int damage;
        Team* attacker;
        Team* ownerAfter;
        int hitpointsAfter;
        int cooldownAfter;
    };
    // A base survives only while its hitpoints minus the damage stay above the damage. 10 - 4 = 6
    // > 4 survives; 2 - 1 = 1 is not above 1, so it is captured; 3 - 1 = 2 > 1 survives. A null
    // attacker counts no damage. A surviving owned base ends with cooldown 5 from red's set, while
    // a captured base gets 0, plus the new owner's 12 hitpoints.
    const Case cases[] = {
        {"neutral base shot 5 times by blue is blue's", nullptr, 10, 5, &blue, &blue, 12, 0},
        {"4 shots leave 6 hitpoints", &red, 10, 4, &blue, &red, 6, 5},
        {"two teams shooting cancel out", &red, 10, 7, nullptr, &red, 10, 5},
        {"more damage than hitpoints", &red, 10, 30, &blue, &blue, 12, 0},
        {"1 of 2 hitpoints left is not above the damage", &red, 2, 1, &blue, &blue, 12, 0},
        {"2 of 3 hitpoints left survive", &red, 3, 1, &blue, &red, 2, 5},
        {"taken over by its own team is a reset", &red, 3, 3, &red, &red, 10, 0},
        {"a neutral base shot by two teams stays neutral", nullptr, 10, 20, nullptr, nullptr, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A neutral base still needs a parameter set, so it gets a new 10, 5 one, while owned
        // bases share their team's set.
        GameBase base(0, c.owner ? c.owner->getBaseConfig() : baseConfig(10, 5));
        base.setTeam(c.owner);
        // Damaging by the difference from the maximum sets the starting hitpoints exactly.
        base.applyDamage(base.getMaxHitpoints() - c.startHitpoints);
        ASSERT_EQ(base.getHitpoints(), c.startHitpoints);
        base.addDamage(c.damage);
        base.setAttackTeam(c.attacker);

        base.finishTurn();
        EXPECT_EQ(base.getTeam(), c.ownerAfter);
        EXPECT_EQ(base.getHitpoints(), c.hitpointsAfter);
        EXPECT_EQ(base.getCooldown(), c.cooldownAfter);
        EXPECT_EQ(base.getDamage(), 0);
        EXPECT_EQ(base.getAttackTeam(), nullptr);
        // Only a change of owner swaps in the new team's parameter set; a base retaken by its own
        // team is just reset.
        if (c.ownerAfter && c.ownerAfter != c.owner) {
            EXPECT_EQ(base.getConfig(), c.ownerAfter->getBaseConfig());
            EXPECT_EQ(base.getMaxHitpoints(), 12);
            EXPECT_TRUE(base.canConstruct()) << "a captured base builds in the next turn";
        }
    }
}

TEST(GameBase, ConstructionTimeline)
{
    Team red(0, "red", nullptr);
    GameBase base(0, baseConfig(10, 3));
    base.setTeam(&red);
    std::vector<int> constructionTurns;
    // A construction cooldown of 3 gives construction every 4 turns, counted like the robot's
    // weapon cooldown.
    for (int turn = 0; turn < 10; ++turn) {
        if (base.canConstruct())
            constructionTurns.push_back(turn);
        base.finishTurn();
    }
    EXPECT_EQ(constructionTurns, (std::vector<int>{0, 4, 8}));
}

TEST(GameBase, NeutralBaseNeverConstructs)
{
    GameBase base(0, baseConfig(10, 3));
    // A base without a team is not active, so it never builds and its cooldown never starts.
    EXPECT_FALSE(base.isActive());
    for (int turn = 0; turn < 6; ++turn) {
        EXPECT_FALSE(base.canConstruct());
        base.finishTurn();
        EXPECT_EQ(base.getCooldown(), 0);
    }
}

TEST(GameBase, ParameterSetAndReset)
{
    GameBase base(2, baseConfig(10, 3));
    EXPECT_EQ(base.getType(), 1);
    EXPECT_EQ(base.getId(), 2);
    EXPECT_EQ(base.getHitpoints(), 10);
    EXPECT_EQ(base.getMaxCooldown(), 3);

    Team red(0, "red", nullptr);
    base.setTeam(&red);
    // This finishTurn lets the owned base build and starts its cooldown, so the reset below has a
    // cooldown to clear.
    base.finishTurn();
    base.applyDamage(4);
    base.addDamage(1);
    base.setAttackTeam(&red);
    // setConfig resets hitpoints to the new maximum and clears the cooldown, the damage and the
    // attacking team.
    base.setConfig(baseConfig(20, 7));
    EXPECT_EQ(base.getHitpoints(), 20);
    EXPECT_EQ(base.getCooldown(), 0);
    EXPECT_EQ(base.getDamage(), 0);
    EXPECT_EQ(base.getAttackTeam(), nullptr);
    EXPECT_EQ(base.getMaxCooldown(), 7);

    // Without a parameter set, every derived value is 0.
    const GameBase bare(3, nullptr);
    EXPECT_EQ(bare.getMaxHitpoints(), 0);
    EXPECT_EQ(bare.getMaxCooldown(), 0);
    EXPECT_EQ(bare.getHitpoints(), 0);
}

} // namespace
