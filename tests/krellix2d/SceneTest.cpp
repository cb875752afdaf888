/*
 * Checks the hex field view: where each cell's centre lies, how cells, robots, bases and shots are
 * drawn near and far out, how positions map back to cells and objects, how teams get names and
 * colours, and how a selected object's ring and range outlines follow it. Each test builds a Scene
 * on the fixture's QGraphicsView, calls init with a generated game start and then update with
 * frames. Results are read either from the scene's getters or from pixels of an image rendered
 * around a chosen centre at a chosen scale. Pixel checks compare against the empty cell's fill, so
 * any mark drawn over a point, or the gap between cells, shows as a different colour.
 */
#include "krellix2d/Scene.h"
#include "krellix2d/FrameLayer.h"
#include "support/Rendering.h"
#include "support/Snapshots.h"

#include <QBrush>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <gtest/gtest.h>

#include <cmath>

using krellix2d::Scene;
using krellix2d::test::base;
using krellix2d::test::initState;
using krellix2d::test::pixelAt;
using krellix2d::test::rc;
using krellix2d::test::renderScene;
using krellix2d::test::robot;

namespace {

// The fill of an empty cell as rendered; any other colour at a point means something is drawn
// there or the point lies in the gap between cells.
const QColor CELL_FILL(179, 226, 214);

// A tolerance of 0.01 lets expected centres be written with two decimals, as 39.84 for a spacing
// of 23 × √3 = 39.837.
void expectNear(const QPointF& actual, const QPointF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01);
    EXPECT_NEAR(actual.y(), expected.y(), 0.01);
}

// The scene is declared after the view, so it is destroyed first, while the view it shows itself
// in still exists.
class SceneTest : public ::testing::Test {
protected:
    QGraphicsView view;
    Scene scene{&view};
};

TEST_F(SceneTest, CellCentres)
{
    // Centres follow x = 39.84 × (column + row / 2) and y = 34.5 × row, with rc's first argument
    // as the row: rc(2, -1) gives x = 39.84 × (−1 + 1) = 0 and y = 34.5 × 2 = 69. A coordinate
    // that is not a cell, such as rc(5, 5) on this 4 × 3 field, maps to the origin.
    scene.init(initState(4, 3, {"Red"}));
    const struct {
        krellix::Coord coord;
        QPointF centre;
    } cases[] = {
        {rc(0, 0), {0, 0}},       {rc(1, 0), {19.92, 34.5}}, {rc(0, 1), {39.84, 0}}, {rc(2, -1), {0, 69}},
        {rc(2, 2), {119.51, 69}}, {rc(0, 3), {119.51, 0}},   {rc(5, 5), {0, 0}}, // not a cell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(krellix::coordToString(c.coord));
        expectNear(scene.getCellPosition(c.coord), c.centre);
    }
}

TEST_F(SceneTest, EveryCellIsDrawnOnItsCentreAndNeighboursAreEvenlySpaced)
{
    const krellix::GameInitState state = initState(7, 6, {});
    scene.init(state);
    const krellix2d::GameField* field = scene.getGameField();
    ASSERT_NE(field, nullptr);
    // Neighbouring centres lie 23 × √3 ≈ 39.84 apart; the image is rendered at twice the field's
    // size and centred on the field, so every cell falls inside it.
    const double spacing = 1.7320508 * 23;
    const double scale = 2;
    const QPointF middle = field->getBounds().center();
    const QImage image = renderScene(scene, middle, scale, (field->getBounds().size() * scale).toSize());
    for (const krellix::Coord& cell : state.cells) {
        const QPointF centre = scene.getCellPosition(cell);
        // The pixel at each cell's own centre must show plain fill, proving the hexagon is drawn
        // around that point.
        EXPECT_EQ(pixelAt(image, middle, scale, centre), CELL_FILL) << krellix::coordToString(cell);
        for (int direction = 1; direction <= 6; ++direction) {
            const krellix::Coord neighbour = cell.atDirection(direction);
            // Cells on the border lack some neighbours; only pairs where both cells are on the
            // field are measured.
            if (!field->contains(neighbour))
                continue;
            const QPointF d = scene.getCellPosition(neighbour) - centre;
            EXPECT_NEAR(std::hypot(d.x(), d.y()), spacing, 0.01)
                << krellix::coordToString(cell) << " towards " << direction;
            // Between the two lies the gap, not a cell.
            EXPECT_NE(pixelAt(image, middle, scale, centre + d / 2), CELL_FILL);
        }
    }
}

TEST_F(SceneTest, EveryPositionInACellsSpacingHexagonFindsThatCell)
{
    const krellix::GameInitState state = initState(6, 5, {});
    scene.init(state);
    const krellix2d::GameField* field = scene.getGameField();
    const double reach = 23 * 0.85; // inside the hexagon the centres are spaced for
    for (const krellix::Coord& cell : state.cells) {
        const QPointF centre = scene.getCellPosition(cell);
        // Twelve directions 30° apart, each tried at the centre, halfway out and at 19.55. That
        // reach is below the 19.92 inner radius of a radius-23 hexagon but above the 17.32 of a
        // drawn radius-20 one, so some points lie in the visible gap and must still find this
        // cell.
        for (int k = 0; k < 12; ++k) {
            const double angle = k * M_PI / 6;
            for (double distance : {0.0, reach / 2, reach}) {
                const QPointF at = centre + distance * QPointF(std::cos(angle), std::sin(angle));
                const std::optional<krellix::Coord> found = field->cellAt(at);
                ASSERT_TRUE(found.has_value()) << krellix::coordToString(cell);
                EXPECT_EQ(*found, cell) << krellix::coordToString(cell) << " at " << k << ", " << distance;
            }
        }
    }
    // A point about 42 units beyond the corner cell rc(0, 0), and one at a huge coordinate, both
    // yield no cell rather than the nearest one.
    EXPECT_FALSE(field->cellAt(scene.getCellPosition(rc(0, 0)) + QPointF(-30, -30)).has_value());
    EXPECT_FALSE(field->cellAt(QPointF(1e12, -1e12)).has_value());
    // The tool tip names the cell with rc's second argument first; off the field it is empty.
    EXPECT_EQ(scene.getToolTipAt(scene.getCellPosition(rc(2, 3))), "(3, 2)");
    EXPECT_EQ(scene.getToolTipAt(QPointF(-500, -500)), "");
}

TEST_F(SceneTest, ZoomedFarOutTheFieldIsDrawnWholeWithoutGaps)
{
    const krellix::GameInitState state = initState(40, 30, {});
    scene.init(state);
    const krellix2d::GameField* field = scene.getGameField();
    // A cell's radius of 20 is less than two pixels here.
    const double scale = 0.09;
    const QPointF middle = field->getBounds().center();
    const QImage image = renderScene(scene, middle, scale, (field->getBounds().size() * scale).toSize());
    // At this scale the 5.2-unit gap between hexagons is under half a pixel, so the point halfway
    // to the direction-2 neighbour must show fill too, and the field reads as one surface.
    for (const krellix::Coord& cell : state.cells) {
        const QPointF centre = scene.getCellPosition(cell);
        EXPECT_EQ(pixelAt(image, middle, scale, centre), CELL_FILL) << krellix::coordToString(cell);
        const krellix::Coord neighbour = cell.atDirection(2);
        if (field->contains(neighbour)) {
            EXPECT_EQ(pixelAt(image, middle, scale, (centre + scene.getCellPosition(neighbour)) / 2), CELL_FILL);
        }
    }
}

TEST_F(SceneTest, CellHexagonHasACornerStraightDownAndLeavesAGap)
{
    scene.init(initState(2, 1, {}));
    const QPolygonF hexagon = scene.getGameField()->getHexagon();
    // Corner 0 points straight down (positive y) and corner 3 straight up, with all six on radius
    // 20.
    ASSERT_EQ(hexagon.size(), 6);
    expectNear(hexagon[0], {0, 20});
    expectNear(hexagon[3], {0, -20});
    for (const QPointF& corner : hexagon)
        EXPECT_NEAR(std::hypot(corner.x(), corner.y()), 20, 0.001);
    // Half the centre spacing is 19.9 > the 17.3 from centre to side.
    const QRectF bounds = hexagon.boundingRect();
    // The width is 2 × 20 × cos 30° ≈ 34.64, less than the 39.84 spacing, so a gap of about 5.2
    // stays between neighbours.
    EXPECT_LT(bounds.width(), 1.7320508 * 23);
}

TEST_F(SceneTest, TeamColoursFollowTheTeamListAndRepeatAfterTwelve)
{
    std::vector<std::string> names;
    for (int i = 0; i < 13; ++i)
        names.push_back("T" + std::to_string(i));
    // Thirteen teams: colours cycle through a list of twelve, so id 12 gets red again, like id 0.
    scene.init(initState(2, 2, names));
    const Qt::GlobalColor expected[] = {Qt::red,         Qt::green,    Qt::yellow,    Qt::blue,       Qt::magenta,
                                        Qt::cyan,        Qt::darkRed,  Qt::darkGreen, Qt::darkYellow, Qt::darkBlue,
                                        Qt::darkMagenta, Qt::darkCyan, Qt::red};
    for (int id = 0; id < 13; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(scene.getTeamColor(id), QColor(expected[id]));
        EXPECT_EQ(scene.getTeamName(id), QString::fromStdString(names[static_cast<std::size_t>(id)]));
    }
    // Ids outside the team list, below zero or at its length, fall back to white and the name
    // None.
    EXPECT_EQ(scene.getTeamColor(-1), QColor(Qt::white));
    EXPECT_EQ(scene.getTeamName(-1), "None");
    EXPECT_EQ(scene.getTeamColor(13), QColor(Qt::white));
    EXPECT_EQ(scene.getTeamName(13), "None");
}

TEST_F(SceneTest, TeamNamesAreUtf8AndASecondInitKeepsOtherTeams)
{
    krellix::GameInitState first = initState(2, 2, {"Grün", "Blue", "Old"});
    scene.init(first);
    krellix::GameInitState second = initState(3, 3, {});
    second.teams = {{1, "Azul"}};
    // The second init names only id 1. Id 0 keeps its name from the first init, while colours
    // follow each team's position in the newest list.
    scene.init(second);
    EXPECT_EQ(scene.getTeamName(0), QString::fromUtf8("Grün"));
    EXPECT_EQ(scene.getTeamName(1), "Azul");
    // Position 0 in the second list: red, where it was green before.
    EXPECT_EQ(scene.getTeamColor(1), QColor(Qt::red));
    // All three team ids from the first init are still known after the second.
    EXPECT_EQ(scene.getTeamIds(), (std::vector<std::int32_t>{0, 1, 2}));
    // Cells, unlike teams, are replaced wholesale by the second init.
    EXPECT_EQ(scene.getGameField()->getCells(), second.cells);
}

TEST_F(SceneTest, PositionsBeforeInitAreTheOrigin)
{
    // Before init there is no field: any coordinate maps to the origin, no team is known, and an
    // update with an empty frame finds no object and gives no tool tip.
    EXPECT_EQ(scene.getCellPosition(rc(1, 1)), QPointF(0, 0));
    EXPECT_TRUE(scene.getTeamIds().empty());
    krellix::GameState empty;
    scene.update(empty);
    EXPECT_TRUE(scene.findObjectAt(QPointF(0, 0)).isNone());
    EXPECT_EQ(scene.getToolTipAt(QPointF(0, 0)), "");
}

TEST_F(SceneTest, ConstructingASceneShowsItInTheView)
{
    EXPECT_EQ(view.scene(), scene.getGraphicsScene());
    {
        // A second scene on the same view takes it over; destroying that scene leaves the view
        // with no scene rather than handing the first one back.
        Scene replacement(&view);
        EXPECT_EQ(view.scene(), replacement.getGraphicsScene());
    }
    EXPECT_EQ(view.scene(), nullptr);
}

TEST_F(SceneTest, RobotsAreDrawnOnlyInTheFramesTheyAreIn)
{
    scene.init(initState(5, 5, {"Red", "Blue"}));
    krellix::GameState alive;
    alive.robots = {robot({3, 0, rc(1, 1)}), robot({4, 1, rc(2, 2)})};
    krellix::GameState oneDead;
    oneDead.robots = {robot({4, 1, rc(2, 3)})};
    const QPointF first = scene.getCellPosition(rc(1, 1));
    const QPointF middle = scene.getGameField()->getBounds().center();
    // Renders around the field's middle at scale 1 and reads one pixel; rendering afresh each call
    // shows only the current frame.
    const auto colourAt = [&](const QPointF& at) { return pixelAt(renderScene(scene, middle, 1), middle, 1, at); };

    scene.update(alive);
    // Team 0 is drawn red and team 1 green, whatever their names.
    EXPECT_EQ(colourAt(first), QColor(Qt::red));
    EXPECT_TRUE(scene.findObjectAt(first) == krellix2d::ObjectRef::robot(3));
    // Robot 3 is absent from this frame and robot 4 has moved to rc(2, 3), so robot 3's old cell
    // shows plain fill and holds no object.
    scene.update(oneDead);
    EXPECT_EQ(colourAt(first), CELL_FILL);
    EXPECT_EQ(colourAt(scene.getCellPosition(rc(2, 3))), QColor(Qt::green));
    EXPECT_TRUE(scene.findObjectAt(first).isNone());
    // An empty frame removes every robot, and going back to the first frame draws robot 3 again.
    scene.update(krellix::GameState());
    EXPECT_EQ(colourAt(scene.getCellPosition(rc(2, 3))), CELL_FILL);
    // Stepping back shows it again.
    scene.update(alive);
    EXPECT_EQ(colourAt(first), QColor(Qt::red));
}

TEST_F(SceneTest, NeutralBasesAreWhite)
{
    scene.init(initState(5, 5, {"Red"}));
    krellix::GameState withBases;
    // base takes id, team and cell; team −1 has no entry in the team list, so that base is drawn
    // white and its tool tip says Team: None.
    withBases.bases = {base(0, 0, rc(0, 0)), base(1, -1, rc(3, 1))};
    scene.update(withBases);
    const QPointF neutral = scene.getCellPosition(rc(3, 1));
    const QPointF own = scene.getCellPosition(rc(0, 0));
    EXPECT_EQ(pixelAt(renderScene(scene, neutral, 2), neutral, 2, neutral), QColor(Qt::white));
    EXPECT_EQ(pixelAt(renderScene(scene, own, 2), own, 2, own), QColor(Qt::red));
    EXPECT_TRUE(scene.getToolTipAt(neutral).contains("\nTeam: None\n"));
}

TEST_F(SceneTest, ZoomedOutRobotsAreSquaresInTheirTeamColourAndShotsAreLines)
{
    scene.init(initState(30, 30, {"Red", "Blue"}));
    krellix::RobotState shooter = robot({1, 1, rc(10, 10)});
    shooter.shooting = true;
    shooter.shootCoord = rc(10, 13);
    krellix::GameState frame;
    frame.robots = {shooter, robot({2, 0, rc(20, 5)})};
    scene.update(frame);
    // Half the full-detail scale gives the simplified look: each robot is a filled square in its
    // team colour over its centre, here green for team 1 and red for team 0.
    const double scale = krellix2d::FrameLayer::FULL_DETAIL_SCALE / 2;
    const QPointF middle = scene.getGameField()->getBounds().center();
    const QImage image = renderScene(scene, middle, scale, QSize(700, 700));
    EXPECT_EQ(pixelAt(image, middle, scale, scene.getCellPosition(rc(10, 10))), QColor(Qt::green));
    EXPECT_EQ(pixelAt(image, middle, scale, scene.getCellPosition(rc(20, 5))), QColor(Qt::red));
    // Along the shot a line, darker than the field; in the next row the field.
    const QPointF along = scene.getCellPosition(rc(10, 10)) * 0.4 + scene.getCellPosition(rc(10, 13)) * 0.6;
    EXPECT_NE(pixelAt(image, middle, scale, along), CELL_FILL);
    EXPECT_EQ(pixelAt(image, middle, scale, scene.getCellPosition(rc(11, 11))), CELL_FILL);
}

TEST_F(SceneTest, DestroyingTheSceneRemovesEverythingFromTheView)
{
    // Destroying a scene that holds cells and a robot must also detach it from the view.
    auto owned = std::make_unique<Scene>(&view);
    owned->init(initState(3, 3, {"Red"}));
    krellix::GameState state;
    state.robots = {robot({0, 0, rc(0, 0)})};
    owned->update(state);
    owned.reset();
    EXPECT_EQ(view.scene(), nullptr);
}

} // namespace

namespace {

using krellix2d::ObjectRef;
using krellix2d::SelectionMarker;

// The outline as it lies in the scene.
QPolygonF placed(const QGraphicsPolygonItem* item)
{
    // The outline polygon is kept around the item's own origin and placed by its position, so
    // translating by pos gives scene coordinates comparable to cell centres.
    return item->polygon().translated(item->pos());
}

TEST_F(SceneTest, RangeOutlineEnclosesExactlyTheCellsWithinTheDistance)
{
    const krellix::GameInitState state = initState(21, 21, {"Red"});
    scene.init(state);
    const krellix::Coord centre = rc(10, 5);
    // For each distance, counts the cells within it: a hex range of d holds 1 + 3d(d + 1) cells,
    // e.g. 19 for d = 2 and 217 for d = 8.
    for (std::int32_t distance : {0, 1, 2, 3, 5, 8}) {
        SCOPED_TRACE(distance);
        krellix::GameState frame;
        krellix::RobotState seer = robot({0, 0, centre});
        seer.viewDistance = distance;
        frame.robots = {seer};
        scene.update(frame);
        scene.select(ObjectRef::robot(0));
        const QPolygonF outline = placed(scene.getSelectionMarker()->getViewOutline());
        const auto inside = [&outline](const QPointF& point) { return outline.containsPoint(point, Qt::OddEvenFill); };
        int within = 0;
        bool touches = false;
        for (std::size_t i = 0; i < state.cells.size(); ++i) {
            const krellix::Coord& cell = state.cells[i];
            const QPointF cellCentre = scene.getCellPosition(cell);
            if (cell.distanceTo(centre) > distance) {
                EXPECT_FALSE(inside(cellCentre)) << krellix::coordToString(cell);
                continue;
            }
            ++within;
            // The whole cell is inside (its corners may touch the outline),
            // and the outline runs close along the outermost cells.
            for (const QPointF& corner : scene.getGameField()->getHexagon().translated(cellCentre)) {
                // Each corner pulled 0.5 towards its centre must be inside. Across all cells in
                // range, at least one corner pushed one unit outwards must fall outside, so the
                // outline runs tight rather than loose.
                const QPointF outwards =
                    (corner - cellCentre) / std::hypot(corner.x() - cellCentre.x(), corner.y() - cellCentre.y());
                EXPECT_TRUE(inside(corner - 0.5 * outwards)) << krellix::coordToString(cell);
                touches = touches || !inside(corner + outwards);
            }
        }
        EXPECT_EQ(within, 1 + 3 * distance * (distance + 1));
        EXPECT_TRUE(touches);
    }
}

TEST_F(SceneTest, SelectionMarksFollowTheRobotAndHideWhileItIsAway)
{
    scene.init(initState(12, 12, {"Red", "Blue"}));
    krellix::GameState first;
    first.robots = {robot({2, 0, rc(3, 3)}), robot({5, 1, rc(6, 4)})};
    first.bases = {base(0, 1, rc(8, 2))};
    krellix::GameState moved = first;
    moved.robots[0].coord = rc(4, 3);
    moved.robots[0].shootDistance = 1;
    krellix::GameState gone = first;
    gone.robots.erase(gone.robots.begin());

    // No marker exists until something is selected; the test then keeps this one pointer and
    // expects it to stay valid through the later updates and selections.
    EXPECT_EQ(scene.getSelectionMarker(), nullptr);
    scene.update(first);
    scene.select(ObjectRef::robot(2));
    const SelectionMarker* marker = scene.getSelectionMarker();
    ASSERT_NE(marker, nullptr);
    // The expected 5, 3 and 4 are the view, shoot and transmit ranges of a robot made by the robot
    // helper with no ranges given; each outline sits on the robot's cell and must equal
    // rangeOutline for its distance.
    const struct {
        const char* name;
        QGraphicsPolygonItem* item;
        std::int32_t distance;
    } outlines[] = {{"view", marker->getViewOutline(), 5},
                    {"shoot", marker->getShootOutline(), 3},
                    {"transmit", marker->getTransmitOutline(), 4}};
    for (const auto& outline : outlines) {
        SCOPED_TRACE(outline.name);
        EXPECT_TRUE(outline.item->isVisible());
        EXPECT_EQ(outline.item->pos(), scene.getCellPosition(rc(3, 3)));
        EXPECT_EQ(outline.item->polygon(), marker->rangeOutline(outline.distance));
    }
    EXPECT_TRUE(marker->getRing()->isVisible());
    EXPECT_EQ(marker->getRing()->pos(), scene.getCellPosition(rc(3, 3)));

    // Moving the robot moves the ring and outlines with it, and the new shoot distance of 1
    // rebuilds that outline.
    scene.update(moved);
    EXPECT_EQ(marker->getRing()->pos(), scene.getCellPosition(rc(4, 3)));
    EXPECT_EQ(marker->getViewOutline()->pos(), scene.getCellPosition(rc(4, 3)));
    EXPECT_EQ(marker->getShootOutline()->polygon(), marker->rangeOutline(1));

    // With the selected robot absent from the frame, the ring and all three outlines hide.
    scene.update(gone);
    for (const QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(marker->getRing()), static_cast<QGraphicsItem*>(marker->getViewOutline()),
          static_cast<QGraphicsItem*>(marker->getShootOutline()),
          static_cast<QGraphicsItem*>(marker->getTransmitOutline())})
        EXPECT_FALSE(item->isVisible());

    // A base has a ring but no ranges.
    scene.select(ObjectRef::base(0));
    EXPECT_TRUE(marker->getRing()->isVisible());
    EXPECT_EQ(marker->getRing()->pos(), scene.getCellPosition(rc(8, 2)));
    EXPECT_FALSE(marker->getViewOutline()->isVisible());

    // Clearing hides the ring, and a later frame with the robot back does not show it again.
    scene.clearSelection();
    EXPECT_TRUE(scene.getSelection().isNone());
    EXPECT_FALSE(marker->getRing()->isVisible());
    scene.update(first);
    EXPECT_FALSE(marker->getRing()->isVisible());
}

TEST_F(SceneTest, FindsTheObjectDrawnAtAPosition)
{
    scene.init(initState(8, 8, {"Red", "Blue"}));
    krellix::GameState state;
    state.robots = {robot({7, 1, rc(2, 2)})};
    state.bases = {base(3, 0, rc(5, 1))};
    scene.update(state);
    const QPointF robotCentre = scene.getCellPosition(rc(2, 2));
    // The hit point bar is placed relative to the robot's bounds, so its centre lies off the cell
    // centre yet must still report robot 7.
    const krellix2d::ObjectLook& look = scene.getFrameLayer()->getLook();
    const QPointF hitpointsBar =
        robotCentre + krellix2d::ObjectLook::hitpointsBar(look.getRobotBounds(), state.robots[0]).center();
    const struct {
        const char* name;
        QPointF position;
        ObjectRef expected;
    } cases[] = {
        {"robot's centre", robotCentre, ObjectRef::robot(7)},
        {"robot's hit point bar", hitpointsBar, ObjectRef::robot(7)},
        {"base's centre", scene.getCellPosition(rc(5, 1)), ObjectRef::base(3)},
        {"empty cell", scene.getCellPosition(rc(4, 4)), ObjectRef()},
        {"outside the field", QPointF(-500, -500), ObjectRef()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(scene.findObjectAt(c.position) == c.expected);
    }
    // Marks drawn over the field never hide what lies under them.
    scene.select(ObjectRef::robot(7));
    EXPECT_TRUE(scene.findObjectAt(scene.getCellPosition(rc(4, 4))).isNone());
    EXPECT_TRUE(scene.findObjectAt(robotCentre) == ObjectRef::robot(7));

    krellix::GameState robotGone;
    robotGone.bases = state.bases;
    // Once the robot is absent from a frame, its former centre finds nothing.
    scene.update(robotGone);
    EXPECT_TRUE(scene.findObjectAt(robotCentre).isNone());
}

} // namespace
