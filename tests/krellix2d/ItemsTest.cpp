/*
 * Checks how robot and base items draw a single state. Each test builds a state with the snapshot
 * helpers, and the fixture's show overloads put it alone in a fresh frame, update the scene and
 * fetch the item by id. The assertions then read the item's tooltip, its shape's pen and brush,
 * the hitpoint and cooldown bars, and the shooting triangle. Layout, colour and text rules are
 * pinned down with exact numbers on a 6 by 6 field with teams Red and Blue.
 */
#include "krellix2d/BaseItem.h"
#include "krellix2d/RobotItem.h"
#include "krellix2d/Scene.h"
#include "support/Snapshots.h"

#include <QBrush>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPen>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>

using krellix2d::test::base;
using krellix2d::test::initState;
using krellix2d::test::rc;
using krellix2d::test::robot;
using krellix2d::test::RobotSpec;

namespace {

class ItemsTest : public ::testing::Test {
protected:
    ItemsTest() { scene.init(initState(6, 6, {"Red", "Blue"})); }

    // Builds a frame that holds only this robot and looks the item up after update, so the
    // returned item reflects this state.
    krellix2d::RobotItem* show(const krellix::RobotState& state)
    {
        krellix::GameState frame;
        frame.robots = {state};
        scene.update(frame);
        return scene.findRobotItem(state.id);
    }

    krellix2d::BaseItem* show(const krellix::BaseState& state)
    {
        krellix::GameState frame;
        frame.bases = {state};
        scene.update(frame);
        return scene.findBaseItem(state.id);
    }

    QGraphicsView view;
    krellix2d::Scene scene{&view};
};

TEST_F(ItemsTest, RobotTooltipListsOnlyTheIntentsItHas)
{
    // The arguments are id, team, coordinate, hitpoints, max hitpoints, cooldown and max cooldown,
    // as the expected text confirms with 4, 10, 1 and 3.
    krellix::RobotState idle = robot({12, 1, rc(2, 3), 4, 10, 1, 3});
    idle.damage = 2;
    // The robot is neither moving nor shooting, so no Move coord or Shoot coord line appears.
    // rc(2, 3) reads "(3, 2)" with the column first, and an unset work count reads "unknown".
    EXPECT_EQ(show(idle)->getGraphicsItem()->toolTip(), "Id: 12\n"
                                                        "Team: Blue\n"
                                                        "Coord: (3, 2)\n"
                                                        "Hitpoints: 4\n"
                                                        "Max hitpoints: 10\n"
                                                        "Damage: 2\n"
                                                        "Cooldown: 1\n"
                                                        "Max cooldown: 3\n"
                                                        "Is transmitting: no\n"
                                                        "View distance: 5\n"
                                                        "Shoot distance: 3\n"
                                                        "Transmit distance: 4\n"
                                                        "Work used: unknown");

    // Negative coordinates keep their sign when swapped: rc(0, -1) reads "(-1, 0)" and rc(-2, 5)
    // reads "(5, -2)".
    krellix::RobotState busy = robot({12, 0, rc(0, -1)});
    busy.moving = true;
    busy.moveCoord = rc(1, -1);
    busy.shooting = true;
    busy.shootCoord = rc(-2, 5);
    busy.transmitting = true;
    EXPECT_EQ(show(busy)->getGraphicsItem()->toolTip(), "Id: 12\n"
                                                        "Team: Red\n"
                                                        "Coord: (-1, 0)\n"
                                                        "Hitpoints: 10\n"
                                                        "Max hitpoints: 10\n"
                                                        "Damage: 0\n"
                                                        "Cooldown: 0\n"
                                                        "Max cooldown: 3\n"
                                                        "Move coord: (-1, 1)\n"
                                                        "Shoot coord: (5, -2)\n"
                                                        "Is transmitting: yes\n"
                                                        "View distance: 5\n"
                                                        "Shoot distance: 3\n"
                                                        "Transmit distance: 4\n"
                                                        "Work used: unknown");
}

TEST_F(ItemsTest, RobotTooltipEndsWithWhatItsProgramReported)
{
    // The count takes the singular for 1 and the plural otherwise. A budget overrun adds a clause
    // to the same line, any non-empty debug text adds its own line decoded from UTF-8, and -1
    // reads "unknown".
    const struct {
        const char* name;
        std::int32_t workUsed;
        bool budgetExceeded;
        std::string debugText;
        QString ending;
    } cases[] = {
        {"measured, no text", 2, false, "", "\nWork used: 2 steps"},
        {"one step", 1, false, "", "\nWork used: 1 step"},
        {"over budget", 1000000, true, "", "\nWork used: 1000000 steps, budget used up"},
        {"text in UTF-8", 57, false, "to base \xE2\x86\x92 (4, 2)",
         QString::fromUtf8("\nWork used: 57 steps\nDebug text: to base \xE2\x86\x92 (4, 2)")},
        // Text that looks like markup stays text: the tooltip's first line decides.
        {"markup", -1, false, "<b>bold</b>", "\nWork used: unknown\nDebug text: <b>bold</b>"},
    };
    // Each case checks only the tail after the transmit distance line; the earlier lines are
    // covered by the test above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        krellix::RobotState state = robot({3, 0, rc(1, 1)});
        state.workUsed = c.workUsed;
        state.budgetExceeded = c.budgetExceeded;
        state.debugText = c.debugText;
        const QString tooltip = show(state)->getGraphicsItem()->toolTip();
        EXPECT_TRUE(tooltip.endsWith("\nTransmit distance: 4" + c.ending)) << tooltip.toStdString();
        // The tooltip starts with the plain Id line, so rich-text detection finds no tag and the
        // markup is shown as literal text.
        EXPECT_FALSE(Qt::mightBeRichText(tooltip));
    }
}

TEST_F(ItemsTest, RobotOverItsBudgetWearsARedRingForThatTurn)
{
    krellix::RobotState state = robot({3, 0, rc(1, 1)});
    // The pen of an ordinary robot is captured first, to compare against after the flag is
    // cleared.
    const QPen normal = show(state)->getShape()->pen();
    state.budgetExceeded = true;
    const QPen marked = show(state)->getShape()->pen();
    EXPECT_EQ(marked.color(), QColor(220, 0, 0));
    EXPECT_GE(marked.widthF(), 3);
    state.budgetExceeded = false;
    // The ring lasts only while the flag is set: clearing it brings back the exact original pen.
    EXPECT_EQ(show(state)->getShape()->pen(), normal);
    EXPECT_NE(normal.color(), marked.color());
}

TEST_F(ItemsTest, BaseTooltipNamesTheAttackTeam)
{
    const struct {
        std::int32_t teamId;
        std::int32_t attackTeamId;
        const char* team;
        const char* attacker;
    } cases[] = {{0, 1, "Red", "Blue"}, {-1, -1, "None", "None"}, {1, 7, "Blue", "None"}};
    // Team -1 reads "None" for both fields. Attacker id 7 names no team on this two-team field and
    // also reads "None".
    for (const auto& c : cases) {
        krellix::BaseState state = base(3, c.teamId, rc(1, 1));
        state.attackTeamId = c.attackTeamId;
        state.cooldown = 2;
        // Hitpoints 20 and max cooldown 5 are not set here and come from base(); only the team,
        // the attacker and the cooldown vary.
        const QString expected = QString("Id: 3\nTeam: %1\nCoord: (1, 1)\nHitpoints: 20\nMax hitpoints: 20\n"
                                         "Damage: 0\nCooldown: 2\nMax cooldown: 5\nAttack team: %2")
                                     .arg(c.team, c.attacker);
        EXPECT_EQ(show(state)->getGraphicsItem()->toolTip(), expected);
    }
}

TEST_F(ItemsTest, HitpointBarWidthAndColourFollowHealth)
{
    const QColor green(Qt::green), yellow(Qt::yellow), red(Qt::red);
    const struct {
        int hitpoints;
        int maximum;
        QColor colour;
    } cases[] = {{10, 10, green}, {8, 10, green}, {7, 10, yellow}, {3, 10, yellow}, {2, 10, red}, {5, 5, green},
                 {4, 5, green},   {3, 5, yellow}, {2, 5, yellow},  {1, 5, red},     {0, 5, red},  {3, 0, red}};
    // Colour bands by fraction of the maximum: 8 of 10 and 4 of 5 are green, 7 of 10 down to 2 of
    // 5 are yellow, 2 of 10 and below are red, and a maximum of 0 is red.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hitpoints) + " of " + std::to_string(c.maximum));
        krellix2d::RobotItem* item = show(robot({1, 0, rc(1, 1), c.hitpoints, c.maximum}));
        const QRectF bar = item->getHitpointsBar()->rect();
        const double fullWidth = 21; // the circle's bounding rectangle, pen included
        // Width scales with hitpoints over maximum, so 7 of 10 gives 21 * 7 / 10 = 14.7. A maximum
        // of 0 expects 0 instead of dividing by zero.
        const double expectedWidth = c.maximum > 0 ? fullWidth * c.hitpoints / c.maximum : 0;
        EXPECT_NEAR(bar.width(), expectedWidth, 0.001);
        EXPECT_EQ(bar.height(), 5);
        EXPECT_EQ(item->getHitpointsBar()->brush().color(), c.colour);
        EXPECT_EQ(item->getHitpointsBar()->brush().style(), Qt::SolidPattern);
    }
}

TEST_F(ItemsTest, BarsSitAboveTheShapeHitpointsOverCooldown)
{
    krellix2d::RobotItem* robotItem = show(robot({1, 0, rc(1, 1), 10, 10, 3, 3}));
    // Circle of diameter 20 with a 1-wide pen: bounds from -10.5.
    EXPECT_EQ(robotItem->getHitpointsBar()->rect().topLeft(), QPointF(-10.5, -10.5 - 14));
    EXPECT_EQ(robotItem->getCooldownBar()->rect().topLeft(), QPointF(-10.5, -10.5 - 7));
    // The bars are children of the shape, so they move with it and their rectangles are in the
    // shape's coordinates.
    EXPECT_EQ(robotItem->getHitpointsBar()->parentItem(), robotItem->getShape());

    krellix2d::BaseItem* baseItem = show(base(2, 0, rc(2, 2)));
    const QRectF bounds = baseItem->getShape()->boundingRect();
    // A 2-wide pen adds 1 on each side, hence the + 2. The base's hitpoint bar spans that same
    // width and sits 14 above the base's top.
    EXPECT_NEAR(bounds.width(), 25.456 + 2, 0.001);
    EXPECT_EQ(baseItem->getHitpointsBar()->rect().topLeft(), bounds.topLeft() - QPointF(0, 14));
    EXPECT_NEAR(baseItem->getHitpointsBar()->rect().width(), bounds.width(), 1e-9);
    EXPECT_EQ(baseItem->getShape()->pen().width(), 2);
}

TEST_F(ItemsTest, CooldownBarShowsOnlyWhileCoolingDown)
{
    const struct {
        int cooldown;
        int maximum;
        bool visible;
        double width;
    } cases[] = {{0, 3, false, 0}, {3, 3, true, 21}, {1, 4, true, 21 / 4.0}};
    // A cooldown of 0 hides the bar. Otherwise the width is 21 * cooldown / maximum, so 3 of 3
    // fills 21 and 1 of 4 gives 5.25.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cooldown);
        krellix2d::RobotItem* item = show(robot({1, 0, rc(1, 1), 10, 10, c.cooldown, c.maximum}));
        EXPECT_EQ(item->getCooldownBar()->isVisible(), c.visible);
        EXPECT_NEAR(item->getCooldownBar()->rect().width(), c.width, 0.001);
        EXPECT_EQ(item->getCooldownBar()->brush().color(), QColor(Qt::white));
    }
}

TEST_F(ItemsTest, ShootingTriangleEndsOnTheTargetCellCentre)
{
    const krellix::Coord from = rc(2, 2);
    // Directions 1 to 6 pass through atDirection to reach six neighbouring targets, and each one
    // is shot at once.
    for (int direction = 1; direction <= 6; ++direction) {
        SCOPED_TRACE(direction);
        krellix::RobotState state = robot({5, 1, from});
        state.shooting = true;
        state.shootCoord = from.atDirection(direction);
        krellix2d::RobotItem* item = show(state);
        QGraphicsPolygonItem* marker = item->getShootMarker();
        ASSERT_TRUE(marker->isVisible());
        const QPolygonF triangle = marker->polygon();
        ASSERT_EQ(triangle.size(), 3);
        // Corner 1 is the tip; mapped to the scene, it lands on the target cell's centre as the
        // scene reports it.
        const QPointF tip = marker->mapToScene(triangle[1]);
        EXPECT_NEAR(tip.x(), scene.getCellPosition(state.shootCoord).x(), 1e-3);
        EXPECT_NEAR(tip.y(), scene.getCellPosition(state.shootCoord).y(), 1e-3);
        // A base 6 wide across the robot's centre, square to the shot.
        const QPointF baseVector = triangle[0] - triangle[2];
        // The base, from corner 2 to corner 0, is 6 long.
        EXPECT_NEAR(std::hypot(baseVector.x(), baseVector.y()), 6, 1e-4);
        // A zero dot product with the tip vector makes the base square to the shot.
        EXPECT_NEAR(QPointF::dotProduct(baseVector, triangle[1]), 0, 1e-3);
        // Corners 0 and 2 summing to the origin put the base's midpoint on the item's origin.
        EXPECT_EQ(triangle[0] + triangle[2], QPointF(0, 0));
        EXPECT_EQ(marker->brush().color(), QColor(Qt::green));
    }

    krellix::RobotState quiet = robot({5, 1, from});
    // Without shooting, the marker is hidden.
    EXPECT_FALSE(show(quiet)->getShootMarker()->isVisible());
}

TEST_F(ItemsTest, ShootingAtItsOwnCellGivesADegenerateTriangle)
{
    krellix::RobotState state = robot({5, 0, rc(1, 1)});
    state.shooting = true;
    state.shootCoord = rc(1, 1);
    // With the target on the robot's own cell, the tip vector is zero and gives no direction for
    // the base, so all three corners collapse to the origin.
    const QPolygonF triangle = show(state)->getShootMarker()->polygon();
    for (const QPointF& corner : triangle)
        EXPECT_EQ(corner, QPointF(0, 0));
}

TEST_F(ItemsTest, ShapeTakesTheTeamColour)
{
    // Team 0 is red and team 1 is green despite its Blue name; team 9, outside the two teams, is
    // white.
    EXPECT_EQ(show(robot({1, 0, rc(1, 1)}))->getShape()->brush().color(), QColor(Qt::red));
    EXPECT_EQ(show(robot({1, 1, rc(1, 1)}))->getShape()->brush().color(), QColor(Qt::green));
    EXPECT_EQ(show(robot({2, 9, rc(1, 1)}))->getShape()->brush().color(), QColor(Qt::white));
}

} // namespace
