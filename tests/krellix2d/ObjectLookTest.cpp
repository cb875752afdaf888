// How robots and bases look and what their tooltips say: bars, triangles,
// the budget ring and team colours, drawn by the scene as a view paints it.
#include "krellix2d/ObjectLook.h"
#include "krellix2d/ColorContrast.h"
#include "krellix2d/FrameLayer.h"
#include "krellix2d/Scene.h"
#include "support/Rendering.h"
#include "support/Snapshots.h"

#include <QGraphicsView>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>

using krellix2d::ObjectLook;
using krellix2d::test::base;
using krellix2d::test::initState;
using krellix2d::test::pixelAt;
using krellix2d::test::rc;
using krellix2d::test::renderScene;
using krellix2d::test::robot;
using krellix2d::test::RobotSpec;

namespace {

// Sets up a 6×6 map with two teams, Red as id 0 and Blue as id 1, drawn by a Scene tied to a view
// that is never shown.
class ObjectLookTest : public ::testing::Test {
protected:
    // Team ids follow the order of the names, which is why team 1 prints as Blue in the tooltips.
    ObjectLookTest() { scene.init(initState(6, 6, {"Red", "Blue"})); }

    // The tooltip of an object shown alone in a frame.
    QString toolTipOf(const krellix::RobotState& state)
    {
        // A new frame holds only this robot, so the tooltip found at its cell can only be the
        // robot's own.
        krellix::GameState frame;
        frame.robots = {state};
        scene.update(frame);
        // getCellPosition gives the cell's centre in scene coordinates, where getToolTipAt looks
        // for an object.
        return scene.getToolTipAt(scene.getCellPosition(state.coord));
    }

    QString toolTipOf(const krellix::BaseState& state)
    {
        krellix::GameState frame;
        frame.bases = {state};
        scene.update(frame);
        return scene.getToolTipAt(scene.getCellPosition(state.coord));
    }

    // The look is owned by the scene's frame layer, so every test measures the same shapes the
    // scene draws.
    const ObjectLook& look() const { return scene.getFrameLayer()->getLook(); }

    QGraphicsView view;
    // The view is declared first, so it is built before the scene that receives its address.
    krellix2d::Scene scene{&view};
};

TEST_F(ObjectLookTest, RobotTooltipListsOnlyTheIntentsItHas)
{
    // The tooltip prints the two values of rc in reverse order: rc(2, 3) shows as (3, 2), and
    // rc(1, -1) as (-1, 1).
    krellix::RobotState idle = robot({12, 1, rc(2, 3), 4, 10, 1, 3});
    idle.damage = 2;
    EXPECT_EQ(toolTipOf(idle), "Id: 12\n"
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

    // Move coord and Shoot coord lines appear only when moving or shooting is set, which is why
    // the idle robot's tooltip has neither. This robot keeps the defaults: 10 of 10 hitpoints and
    // cooldown 0 of 3.
    krellix::RobotState busy = robot({12, 0, rc(1, 0)});
    busy.moving = true;
    busy.moveCoord = rc(1, -1);
    busy.shooting = true;
    busy.shootCoord = rc(-2, 5);
    busy.transmitting = true;
    EXPECT_EQ(toolTipOf(busy), "Id: 12\n"
                               "Team: Red\n"
                               "Coord: (0, 1)\n"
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

TEST_F(ObjectLookTest, RobotTooltipEndsWithWhatItsProgramReported)
{
    // A work count of -1 prints unknown, and 1 takes the singular step. An exceeded budget adds
    // "budget used up". Debug text adds a final line after Work used, and its UTF-8 bytes must
    // come out as the same characters that QString::fromUtf8 gives.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        krellix::RobotState state = robot({3, 0, rc(1, 1)});
        state.workUsed = c.workUsed;
        state.budgetExceeded = c.budgetExceeded;
        state.debugText = c.debugText;
        const QString tooltip = toolTipOf(state);
        EXPECT_TRUE(tooltip.endsWith("\nTransmit distance: 4" + c.ending)) << tooltip.toStdString();
        // Every case, markup included, must still be judged plain text by Qt.
        EXPECT_FALSE(Qt::mightBeRichText(tooltip));
    }
}

TEST_F(ObjectLookTest, BaseTooltipNamesTheAttackTeam)
{
    const struct {
        std::int32_t teamId;
        std::int32_t attackTeamId;
        const char* team;
        const char* attacker;
    } cases[] = {{0, 1, "Red", "Blue"}, {-1, -1, "None", "None"}, {1, 7, "Blue", "None"}};
    for (const auto& c : cases) {
        krellix::BaseState state = base(3, c.teamId, rc(1, 1));
        state.attackTeamId = c.attackTeamId;
        state.cooldown = 2;
        // The base defaults show here: 20 of 20 hitpoints, damage 0 and a maximum cooldown of 5.
        const QString expected = QString("Id: 3\nTeam: %1\nCoord: (1, 1)\nHitpoints: 20\nMax hitpoints: 20\n"
                                         "Damage: 0\nCooldown: 2\nMax cooldown: 5\nAttack team: %2")
                                     .arg(c.team, c.attacker);
        EXPECT_EQ(toolTipOf(state), expected);
    }
}

TEST_F(ObjectLookTest, HitpointBarWidthAndColourFollowHealth)
{
    const QColor green(Qt::green), yellow(Qt::yellow), red(Qt::red);
    const struct {
        int hitpoints;
        int maximum;
        QColor colour;
    } cases[] = {{10, 10, green}, {8, 10, green}, {7, 10, yellow}, {3, 10, yellow}, {2, 10, red}, {5, 5, green},
                 {4, 5, green},   {3, 5, yellow}, {2, 5, yellow},  {1, 5, red},     {0, 5, red},  {3, 0, red}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hitpoints) + " of " + std::to_string(c.maximum));
        const krellix::RobotState state = robot({1, 0, rc(1, 1), c.hitpoints, c.maximum});
        const QRectF bar = ObjectLook::hitpointsBar(look().getRobotBounds(), state);
        const double fullWidth = 21; // the circle's bounding rectangle, pen included
        // The width is the full width times the ratio, so 7 of 10 gives 21 × 0.7 = 14.7. A maximum
        // of 0 gives width 0 instead of dividing by zero.
        const double expectedWidth = c.maximum > 0 ? fullWidth * c.hitpoints / c.maximum : 0;
        EXPECT_NEAR(bar.width(), expectedWidth, 0.001);
        // The height is fixed at 5, whatever the health.
        EXPECT_EQ(bar.height(), 5);
        EXPECT_EQ(ObjectLook::healthColor(state), c.colour);
    }
}

TEST_F(ObjectLookTest, BarsSitAboveTheShapeHitpointsOverCooldown)
{
    const krellix::RobotState robotState = robot({1, 0, rc(1, 1), 10, 10, 3, 3});
    // Circle of diameter 20 with a 1-wide pen: bounds from -10.5.
    EXPECT_NEAR(look().getRobotBounds().width(), 21, 0.001);
    // The hitpoints bar starts 14 above the bounds' top and the cooldown bar 7 above. With height
    // 5 this gives hitpoints from -24.5 to -19.5 and cooldown from -17.5 to -12.5, so each bar
    // leaves a gap of 2 below it.
    EXPECT_EQ(ObjectLook::hitpointsBar(look().getRobotBounds(), robotState).topLeft(), QPointF(-10.5, -10.5 - 14));
    EXPECT_EQ(ObjectLook::cooldownBar(look().getRobotBounds(), robotState).topLeft(), QPointF(-10.5, -10.5 - 7));

    const krellix::BaseState baseState = base(2, 0, rc(2, 2));
    const QRectF bounds = look().getBaseBounds();
    // The base's bounds are 40/√2 ≈ 28.28, times 0.9 ≈ 25.46, plus 2 ≈ 27.46 wide.
    EXPECT_NEAR(bounds.width(), 40 / std::sqrt(2.0) * 0.9f + 2, 0.001);
    const QRectF bar = ObjectLook::hitpointsBar(bounds, baseState);
    EXPECT_EQ(bar.topLeft(), bounds.topLeft() - QPointF(0, 14));
    // At full health, the base's hitpoints bar spans the whole width of its bounds.
    EXPECT_NEAR(bar.width(), bounds.width(), 1e-9);

    // As drawn: green over white over the robot, at full scale.
    krellix::GameState frame;
    frame.robots = {robotState};
    scene.update(frame);
    const QPointF centre = scene.getCellPosition(rc(1, 1));
    // Renders at scale 4 around the robot. pixelAt maps a scene point to its pixel in that image.
    const QImage image = renderScene(scene, centre, 4);
    // -22 lies inside the hitpoints bar, which is full and green. -15 lies inside the cooldown
    // bar, which at cooldown 3 of 3 is white. The robot's centre shows Red's red.
    EXPECT_EQ(pixelAt(image, centre, 4, centre + QPointF(0, -10.5 - 11.5)), QColor(Qt::green));
    EXPECT_EQ(pixelAt(image, centre, 4, centre + QPointF(0, -10.5 - 4.5)), QColor(Qt::white));
    EXPECT_EQ(pixelAt(image, centre, 4, centre), QColor(Qt::red));
}

TEST_F(ObjectLookTest, CooldownBarShowsOnlyWhileCoolingDown)
{
    const struct {
        int cooldown;
        int maximum;
        double width;
    } cases[] = {{0, 3, 0}, {3, 3, 21}, {1, 4, 21 / 4.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cooldown);
        const QRectF bar =
            ObjectLook::cooldownBar(look().getRobotBounds(), robot({1, 0, rc(1, 1), 10, 10, c.cooldown, c.maximum}));
        EXPECT_EQ(bar.isNull(), c.cooldown == 0);
        EXPECT_NEAR(bar.width(), c.width, 0.001);
    }
}

TEST_F(ObjectLookTest, ShootingTriangleEndsOnTheTargetCellCentre)
{
    const krellix::Coord from = rc(2, 2);
    // Each of the six directions gives a vector from the robot's cell centre to its neighbour's
    // centre, relative to the robot.
    for (int direction = 1; direction <= 6; ++direction) {
        SCOPED_TRACE(direction);
        const QPointF towards = scene.getCellPosition(from.atDirection(direction)) - scene.getCellPosition(from);
        const QPolygonF triangle = ObjectLook::shootTriangle(towards);
        ASSERT_EQ(triangle.size(), 3);
        // The middle corner is the apex, and it must land exactly on the target cell's centre.
        EXPECT_NEAR(triangle[1].x(), towards.x(), 1e-3);
        EXPECT_NEAR(triangle[1].y(), towards.y(), 1e-3);
        // A base 6 wide across the robot's centre, square to the shot.
        const QPointF baseVector = triangle[0] - triangle[2];
        // The other two corners form a base of length 6. It is square to the shot (dot product 0)
        // and centred on the robot, because the two corners sum to the origin.
        EXPECT_NEAR(std::hypot(baseVector.x(), baseVector.y()), 6, 1e-4);
        EXPECT_NEAR(QPointF::dotProduct(baseVector, triangle[1]), 0, 1e-3);
        EXPECT_EQ(triangle[0] + triangle[2], QPointF(0, 0));
    }

    // Drawn in the team's colour out to the target cell; a robot that does not shoot draws none.
    krellix::RobotState shooter = robot({5, 1, from});
    shooter.shooting = true;
    shooter.shootCoord = from.atDirection(2);
    krellix::GameState frame;
    frame.robots = {shooter};
    scene.update(frame);
    const QPointF centre = scene.getCellPosition(from);
    // The point lies 70% of the way along the shot, where the triangle is still 6 × 0.3 = 1.8
    // wide, about 7 pixels at scale 4. The 400×400 image keeps the target cell in view.
    const QPointF alongTheShot = (centre * 0.3 + scene.getCellPosition(shooter.shootCoord) * 0.7);
    const QSize size(400, 400);
    // Team 1 draws in green, as in ShapeTakesTheTeamColour.
    EXPECT_EQ(pixelAt(renderScene(scene, centre, 4, size), centre, 4, alongTheShot), QColor(Qt::green));
    frame.robots[0].shooting = false;
    scene.update(frame);
    EXPECT_NE(pixelAt(renderScene(scene, centre, 4, size), centre, 4, alongTheShot), QColor(Qt::green));
}

TEST_F(ObjectLookTest, ShootingAtItsOwnCellGivesADegenerateTriangle)
{
    // With a zero vector, all three corners must sit at the origin, so nothing of width 6 is
    // drawn.
    for (const QPointF& corner : ObjectLook::shootTriangle(QPointF(0, 0)))
        EXPECT_EQ(corner, QPointF(0, 0));
}

TEST_F(ObjectLookTest, ShapeTakesTheTeamColour)
{
    const struct {
        std::int32_t teamId;
        QColor colour;
    } cases[] = {{0, Qt::red}, {1, Qt::green}, {9, Qt::white}};
    const QPointF centre = scene.getCellPosition(rc(1, 1));
    for (const auto& c : cases) {
        krellix::GameState frame;
        frame.robots = {robot({1, c.teamId, rc(1, 1)})};
        scene.update(frame);
        EXPECT_EQ(pixelAt(renderScene(scene, centre, 2), centre, 2, centre), c.colour) << c.teamId;
    }
}

// The ring must stand out on a robot of any team colour, red included: its
// red runs between white edges, clear of the robot's own outline.
TEST(ObjectLook, BudgetRingStandsOutOnEveryTeamColour)
{
    // Twelve teams give twelve team colours to test the ring against.
    std::vector<std::string> names;
    for (int team = 0; team < 12; ++team)
        names.push_back("T" + std::to_string(team));
    QGraphicsView view;
    krellix2d::Scene scene(&view);
    scene.init(initState(4, 4, names));
    const krellix::Coord cell = rc(1, 1);
    const QPointF centre = scene.getCellPosition(cell);
    const QRectF ring = scene.getFrameLayer()->getLook().getBudgetRing();
    // Scale 6 makes a 0.1 step worth 0.6 pixels, so the scan below reaches each pixel between the
    // outline and the ring's middle.
    const double scale = 6;
    for (std::int32_t team = 0; team < 12; ++team) {
        SCOPED_TRACE(team);
        const QColor teamColor = scene.getTeamColor(team);
        krellix::GameState frame;
        krellix::RobotState state = robot({1, team, cell});
        state.budgetExceeded = true;
        frame.robots = {state};
        scene.update(frame);
        const QImage image = renderScene(scene, centre, scale);
        // Left of the robot, out from its centre: its fill, then the ring's white edge, then its red.
        const auto at = [&](double x) { return pixelAt(image, centre, scale, centre + QPointF(-x, 0)); };
        // Five units left of the centre lies inside the robot, which must show the team colour.
        EXPECT_EQ(at(5), teamColor);
        // Half the ring's width is its radius, where the ring's red must show exactly.
        const double middle = ring.width() / 2;
        EXPECT_EQ(at(middle), QColor(220, 0, 0));
        double strongest = 0;
        // Scans from 10.5, the outline's outer edge, to the ring's middle. The best contrast
        // against the team colour must reach the line threshold, even when the team colour is
        // itself red.
        for (double x = 10.5; x <= middle; x += 0.1)
            strongest = std::max(strongest, krellix2d::ColorContrast::ratio(at(x), teamColor));
        EXPECT_GE(strongest, krellix2d::ColorContrast::LINES);

        // Without an exceeded budget, the ring's red must be absent at the same point.
        state.budgetExceeded = false;
        frame.robots = {state};
        scene.update(frame);
        EXPECT_NE(pixelAt(renderScene(scene, centre, scale), centre, scale, centre + QPointF(-middle, 0)),
                  QColor(220, 0, 0));
    }
}

} // namespace
