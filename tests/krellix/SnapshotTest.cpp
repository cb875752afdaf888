/*
 * Checks that GameInitState and GameState copy a GameWorld into plain values. The init snapshot
 * holds the map's cells and the teams. The per-turn snapshot holds every robot and base with the
 * fields a viewer reads. Each test builds a world through TwoTeams, changes robots or bases, takes
 * a snapshot and checks its fields and equality. The last test also checks that later changes to
 * the world leave an earlier snapshot and its copy as they were.
 */
#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix/GameWorld.h"
#include "krellix/RectangularGameMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

using krellix::BaseState;
using krellix::Coord;
using krellix::GameBase;
using krellix::GameInitState;
using krellix::GameRobot;
using krellix::GameState;
using krellix::GameWorld;
using krellix::RobotState;
using krellix::Team;
using krellix::TeamInfo;

namespace {

// Tests write positions row first, but Coord takes the column first, so rc(1, 2) builds Coord(2,
// 1).
Coord rc(int row, int column)
{
    return Coord(column, row);
}

// If either property is lost, the build fails here rather than when a snapshot is queued.
static_assert(std::is_default_constructible<GameState>::value && std::is_copy_constructible<GameState>::value,
              "snapshots are queued as signal arguments");
static_assert(std::is_default_constructible<GameInitState>::value &&
                  std::is_copy_constructible<GameInitState>::value,
              "snapshots are queued as signal arguments");

struct TwoTeams {
    // Red is added first and blue second, so later checks expect team ids 0 and 1 in that order.
    // Each test gives the map its own width and height.
    TwoTeams(int width, int height)
    {
        world.setMap(std::make_shared<krellix::RectangularGameMap>(width, height));
        red = world.addTeam("red", nullptr);
        blue = world.addTeam("blue", nullptr);
    }

    GameWorld world;
    Team* red;
    Team* blue;
};

TEST(Snapshot, FreshWorldWithOneBaseEach)
{
    TwoTeams game(3, 4);
    game.world.addBase(game.red, rc(1, 1));
    game.world.addBase(game.blue, rc(2, 0));

    const GameInitState init(game.world);
    // The expected cells run row by row, 3 per row over 4 rows, for 12 in all. Rows 2 and 3 start
    // one column further left, e.g. rc(2, -1) is Coord(-1, 2).
    const std::vector<Coord> cells = {rc(0, 0), rc(0, 1),  rc(0, 2), rc(1, 0),  rc(1, 1), rc(1, 2),
                                      rc(2, -1), rc(2, 0), rc(2, 1), rc(3, -1), rc(3, 0), rc(3, 1)};
    EXPECT_EQ(init.getCells(), cells);
    EXPECT_EQ(init.getTeams(), (std::vector<TeamInfo>{{0, "red"}, {1, "blue"}}));

    // The second argument is the iteration that getIteration returns.
    const GameState state(game.world, 0);
    EXPECT_EQ(state.getIteration(), 0);
    EXPECT_TRUE(state.getRobots().empty());
    // Bases appear in the order they were added, so index 1 is blue's base with id 1; 10 is the
    // hitpoint value expected for a new base.
    ASSERT_EQ(state.getBases().size(), 2u);
    EXPECT_EQ(state.getBases()[0].getTeamId(), 0);
    EXPECT_EQ(state.getBases()[0].getCoord(), rc(1, 1));
    EXPECT_EQ(state.getBases()[1].getId(), 1);
    EXPECT_EQ(state.getBases()[1].getTeamId(), 1);
    EXPECT_EQ(state.getBases()[1].getHitpoints(), 10);
}

TEST(Snapshot, EmptySnapshots)
{
    EXPECT_TRUE(GameState().getRobots().empty());
    EXPECT_TRUE(GameState().getBases().empty());
    EXPECT_TRUE(GameInitState().getCells().empty());
    EXPECT_TRUE(GameInitState().getTeams().empty());
    const GameWorld noMap;
    // A world with no map gives an init snapshot with no cells.
    EXPECT_TRUE(GameInitState(noMap).getCells().empty());
}

TEST(Snapshot, RobotStateHoldsEveryField)
{
    TwoTeams game(6, 6);
    // Only blue gets this config, so the red robot keeps the default maximum of 5 hitpoints
    // checked below.
    auto config = std::make_shared<krellix::RobotConfig>();
    config->setHitpoints(9);
    config->setWeaponCooldown(4);
    config->setViewDistance(6);
    config->setShootDistance(3);
    config->setTransmitDistance(8);
    game.blue->setRobotConfig(config);
    game.world.addRobot(game.red, rc(0, 0));
    GameRobot* robot = game.world.addRobot(game.blue, rc(2, 1));

    // A shot in the previous turn leaves the weapon cooling down.
    robot->setShootCoord(rc(2, 2));
    // Finishing the turn after a shot starts the cooldown of 4. The new shoot request on the next
    // line is therefore still recorded in getShootCoord, but isShooting reports false.
    robot->finishTurn();
    robot->setMoveCoord(rc(2, 2));
    robot->setShootCoord(rc(0, 1));
    robot->transmit();
    robot->addDamage(2);
    robot->setDebugText("aiming west");
    // The pair is read back as getWorkUsed 731 and isBudgetExceeded true.
    robot->setWorkReport({731, true});

    const GameState state(game.world, 7);
    ASSERT_EQ(state.getRobots().size(), 2u);
    // Robots are listed in the order they were added, so index 1 is the blue robot with id 1.
    const RobotState& s = state.getRobots()[1];
    EXPECT_EQ(s.getId(), 1);
    EXPECT_EQ(s.getTeamId(), 1);
    EXPECT_EQ(s.getHitpoints(), 9);
    EXPECT_EQ(s.getDamage(), 2);
    EXPECT_EQ(s.getCooldown(), 4);
    // The snapshot shows where the robot stands, not where it asked to move; the request appears
    // only through isMoving and getMoveCoord.
    EXPECT_EQ(s.getCoord(), rc(2, 1));
    EXPECT_EQ(s.getMaxHitpoints(), 9);
    EXPECT_EQ(s.getMaxCooldown(), 4);
    EXPECT_TRUE(s.isMoving());
    EXPECT_FALSE(s.isShooting()) << "the weapon is not ready";
    EXPECT_TRUE(s.isTransmitting());
    EXPECT_EQ(s.getShootCoord(), rc(0, 1));
    EXPECT_EQ(s.getMoveCoord(), rc(2, 2));
    EXPECT_EQ(s.getViewDistance(), 6);
    EXPECT_EQ(s.getShootDistance(), 3);
    EXPECT_EQ(s.getTransmitDistance(), 8);
    EXPECT_EQ(s.getDebugText(), "aiming west");
    EXPECT_EQ(s.getWorkUsed(), 731);
    EXPECT_TRUE(s.isBudgetExceeded());

    const RobotState& other = state.getRobots()[0];
    EXPECT_EQ(other.getTeamId(), 0);
    EXPECT_EQ(other.getMaxHitpoints(), 5);
    EXPECT_FALSE(other.isMoving() || other.isShooting() || other.isTransmitting());
    EXPECT_EQ(other.getDebugText(), "");
    // A robot with no work report shows -1 work used.
    EXPECT_EQ(other.getWorkUsed(), -1);
    EXPECT_FALSE(other.isBudgetExceeded());
}

TEST(Snapshot, RobotStatesDifferingOnlyInWhatTheProgramReportedAreNotEqual)
{
    // Each change below touches one field that only the robot's program sets. operator== must
    // compare all three, or the matching EXPECT_NE fails with that field's name.
    RobotState reported;
    reported.debugText = "east";
    reported.workUsed = 40;
    const struct {
        const char* name;
        void (*change)(RobotState&);
    } changes[] = {
        {"debug text", [](RobotState& s) { s.debugText = "west"; }},
        {"work used", [](RobotState& s) { s.workUsed = 41; }},
        {"budget exceeded", [](RobotState& s) { s.budgetExceeded = true; }},
    };
    for (const auto& change : changes) {
        RobotState changed = reported;
        // The copy starts equal, so any difference seen afterwards comes from the change alone.
        EXPECT_EQ(changed, reported);
        change.change(changed);
        EXPECT_NE(changed, reported) << change.name;
    }
}

TEST(Snapshot, BaseStateShowsTheSingleAttacker)
{
    TwoTeams game(8, 8);
    // A base with no team reports team id -1 and, as the checks expect, a maximum cooldown of 5.
    GameBase* neutral = game.world.addBase(nullptr, rc(0, 0));
    GameBase* byOne = game.world.addBase(game.red, rc(2, 2));
    GameBase* byTwo = game.world.addBase(game.red, rc(4, 2));
    byOne->addDamage(3);
    byOne->setAttackTeam(game.blue);
    // This base is damaged but has no attack team set, so its snapshot still shows attack team -1.
    byTwo->addDamage(4);

    const GameState state(game.world, 0);
    ASSERT_EQ(state.getBases().size(), 3u);
    const BaseState& n = state.getBases()[0];
    EXPECT_EQ(n.getTeamId(), -1);
    EXPECT_EQ(n.getAttackTeamId(), -1);
    EXPECT_EQ(n.getMaxCooldown(), 5);

    EXPECT_EQ(state.getBases()[1].getAttackTeamId(), 1);
    EXPECT_EQ(state.getBases()[1].getDamage(), 3);
    EXPECT_EQ(state.getBases()[2].getAttackTeamId(), -1);
    EXPECT_EQ(state.getBases()[2].getDamage(), 4);
    EXPECT_EQ(state.getBases()[2].getHitpoints(), 10);
    // Snapshot ids match the ids of the live bases.
    EXPECT_EQ(neutral->getId(), n.getId());
}

// A snapshot is a value: the turn that follows does not reach it.
TEST(Snapshot, TurnAfterASnapshotLeavesItUntouched)
{
    TwoTeams game(6, 6);
    GameRobot* mover = game.world.addRobot(game.red, rc(1, 1));
    GameRobot* doomed = game.world.addRobot(game.blue, rc(3, 1));
    mover->setMoveCoord(rc(1, 2));
    // Five damage equals the default hitpoints, so this robot counts as destroyed before the turn
    // ends.
    doomed->addDamage(5);

    const GameState during(game.world, 3);
    // The copy must compare equal to the original even after the world has changed beneath both.
    const GameState copy = during;

    // The turn is played by hand: the destroyed robot is removed, the mover is placed on its
    // requested cell, and finishTurn clears its move request.
    game.world.removeRobot(doomed);
    game.world.getMap()->moveObject(mover, mover->getMoveCoord());
    mover->finishTurn();
    const GameState after(game.world, 4);

    EXPECT_EQ(during, copy);
    ASSERT_EQ(during.getRobots().size(), 2u);
    EXPECT_EQ(during.getRobots()[0].getCoord(), rc(1, 1));
    EXPECT_TRUE(during.getRobots()[0].isMoving());
    EXPECT_EQ(during.getRobots()[0].getMoveCoord(), rc(1, 2));
    EXPECT_GE(during.getRobots()[1].getDamage(), during.getRobots()[1].getHitpoints());

    ASSERT_EQ(after.getRobots().size(), 1u);
    // The surviving robot keeps id 0 even though the robot after it was removed.
    EXPECT_EQ(after.getRobots()[0].getId(), 0);
    EXPECT_EQ(after.getRobots()[0].getCoord(), rc(1, 2));
    EXPECT_FALSE(after.getRobots()[0].isMoving());
    EXPECT_EQ(after.getIteration(), 4);
    EXPECT_NE(during, after);
}

} // namespace
