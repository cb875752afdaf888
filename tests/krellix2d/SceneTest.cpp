#include "krellix2d/Scene.h"
#include "krellix2d/BaseItem.h"
#include "krellix2d/RobotItem.h"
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
using krellix2d::test::rc;
using krellix2d::test::robot;

namespace {

void expectNear(const QPointF& actual, const QPointF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01);
    EXPECT_NEAR(actual.y(), expected.y(), 0.01);
}

class SceneTest : public ::testing::Test {
protected:
    QGraphicsView view;
    Scene scene{&view};
};

TEST_F(SceneTest, CellCentres)
{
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

TEST_F(SceneTest, EveryCellPolygonSitsOnItsCentreAndNeighboursAreEvenlySpaced)
{
    const krellix::GameInitState state = initState(7, 6, {});
    scene.init(state);
    const krellix2d::GameField* field = scene.getGameField();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->getPolygons().size(), state.cells.size());
    const double spacing = 1.7320508 * 23;
    for (std::size_t i = 0; i < state.cells.size(); ++i) {
        const krellix::Coord& cell = state.cells[i];
        const QPointF centre = scene.getCellPosition(cell);
        EXPECT_EQ(field->getPolygons()[i]->pos(), centre);
        EXPECT_EQ(field->getPolygons()[i]->toolTip().toStdString(), krellix::coordToString(cell));
        for (int direction = 1; direction <= 6; ++direction) {
            const krellix::Coord neighbour = cell.atDirection(direction);
            if (field->getCentre(neighbour) == QPointF(0, 0) && !(neighbour == rc(0, 0)))
                continue;
            const QPointF d = scene.getCellPosition(neighbour) - centre;
            EXPECT_NEAR(std::hypot(d.x(), d.y()), spacing, 0.01)
                << krellix::coordToString(cell) << " towards " << direction;
        }
    }
}

TEST_F(SceneTest, CellHexagonHasACornerStraightDownAndLeavesAGap)
{
    scene.init(initState(2, 1, {}));
    const QPolygonF hexagon = scene.getGameField()->getPolygons().front()->polygon();
    ASSERT_EQ(hexagon.size(), 6);
    expectNear(hexagon[0], {0, 20});
    expectNear(hexagon[3], {0, -20});
    for (const QPointF& corner : hexagon)
        EXPECT_NEAR(std::hypot(corner.x(), corner.y()), 20, 0.001);
    // Half the centre spacing is 19.9 > the 17.3 from centre to side.
    const QRectF bounds = hexagon.boundingRect();
    EXPECT_LT(bounds.width(), 1.7320508 * 23);
}

TEST_F(SceneTest, TeamColoursFollowTheTeamListAndRepeatAfterTwelve)
{
    std::vector<std::string> names;
    for (int i = 0; i < 13; ++i)
        names.push_back("T" + std::to_string(i));
    scene.init(initState(2, 2, names));
    const Qt::GlobalColor expected[] = {Qt::red,         Qt::green,    Qt::yellow,    Qt::blue,       Qt::magenta,
                                        Qt::cyan,        Qt::darkRed,  Qt::darkGreen, Qt::darkYellow, Qt::darkBlue,
                                        Qt::darkMagenta, Qt::darkCyan, Qt::red};
    for (int id = 0; id < 13; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(scene.getTeamColor(id), QColor(expected[id]));
        EXPECT_EQ(scene.getTeamName(id), QString::fromStdString(names[static_cast<std::size_t>(id)]));
    }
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
    scene.init(second);
    EXPECT_EQ(scene.getTeamName(0), QString::fromUtf8("Grün"));
    EXPECT_EQ(scene.getTeamName(1), "Azul");
    // Position 0 in the second list: red, where it was green before.
    EXPECT_EQ(scene.getTeamColor(1), QColor(Qt::red));
    EXPECT_EQ(scene.getTeamIds(), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(scene.getGameField()->getCells(), second.cells);
}

TEST_F(SceneTest, PositionsBeforeInitAreTheOrigin)
{
    EXPECT_EQ(scene.getCellPosition(rc(1, 1)), QPointF(0, 0));
    EXPECT_TRUE(scene.getTeamIds().empty());
    krellix::GameState empty;
    scene.update(empty);
    EXPECT_TRUE(scene.getGraphicsScene()->items().isEmpty());
}

TEST_F(SceneTest, ConstructingASceneShowsItInTheView)
{
    EXPECT_EQ(view.scene(), scene.getGraphicsScene());
    {
        Scene replacement(&view);
        EXPECT_EQ(view.scene(), replacement.getGraphicsScene());
    }
    EXPECT_EQ(view.scene(), nullptr);
}

TEST_F(SceneTest, RobotItemsLeaveWithTheRobotAndReturnWhenSteppingBack)
{
    scene.init(initState(5, 5, {"Red", "Blue"}));
    krellix::GameState alive;
    alive.robots = {robot({3, 0, rc(1, 1)}), robot({4, 1, rc(2, 2)})};
    krellix::GameState oneDead;
    oneDead.robots = {robot({4, 1, rc(2, 3)})};
    krellix::GameState noRobots;

    scene.update(alive);
    krellix2d::RobotItem* first = scene.findRobotItem(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getGraphicsItem(), nullptr);
    EXPECT_EQ(first->getGraphicsItem()->scene(), scene.getGraphicsScene());
    expectNear(first->getGraphicsItem()->pos(), scene.getCellPosition(rc(1, 1)));

    scene.update(oneDead);
    EXPECT_EQ(first->getGraphicsItem()->scene(), nullptr);
    expectNear(scene.findRobotItem(4)->getGraphicsItem()->pos(), scene.getCellPosition(rc(2, 3)));

    scene.update(noRobots);
    EXPECT_EQ(scene.findRobotItem(4)->getGraphicsItem()->scene(), nullptr);

    scene.update(alive);
    EXPECT_EQ(scene.findRobotItem(3), first);
    EXPECT_EQ(first->getGraphicsItem()->scene(), scene.getGraphicsScene());
    expectNear(scene.findRobotItem(4)->getGraphicsItem()->pos(), scene.getCellPosition(rc(2, 2)));
}

TEST_F(SceneTest, BasesKeepTheirLastDrawingAndNeutralOnesAreWhite)
{
    scene.init(initState(5, 5, {"Red"}));
    krellix::GameState withBases;
    withBases.bases = {base(0, 0, rc(0, 0)), base(1, -1, rc(3, 1))};
    scene.update(withBases);
    krellix::GameState without;
    scene.update(without);

    krellix2d::BaseItem* neutral = scene.findBaseItem(1);
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(neutral->getGraphicsItem()->scene(), scene.getGraphicsScene());
    EXPECT_EQ(neutral->getShape()->brush().color(), QColor(Qt::white));
    EXPECT_TRUE(neutral->getGraphicsItem()->toolTip().contains("\nTeam: None\n"));
    EXPECT_EQ(scene.findBaseItem(0)->getShape()->brush().color(), QColor(Qt::red));
    expectNear(neutral->getGraphicsItem()->pos(), scene.getCellPosition(rc(3, 1)));
}

TEST_F(SceneTest, ItemSizesDeriveFromTheCellSize)
{
    scene.init(initState(3, 3, {"Red"}));
    krellix::GameState state;
    state.robots = {robot({0, 0, rc(0, 0)})};
    state.bases = {base(0, 0, rc(1, 1))};
    scene.update(state);
    // Bounding rectangles include half the pen on every side.
    EXPECT_NEAR(scene.findRobotItem(0)->getShape()->boundingRect().width(), 21, 0.001);
    EXPECT_NEAR(scene.findBaseItem(0)->getShape()->boundingRect().width(), 40 / std::sqrt(2.0) * 0.9f + 2, 0.001);
}

TEST_F(SceneTest, DestroyingTheSceneRemovesEverythingFromTheView)
{
    auto owned = std::make_unique<Scene>(&view);
    owned->init(initState(3, 3, {"Red"}));
    krellix::GameState state;
    state.robots = {robot({0, 0, rc(0, 0)})};
    owned->update(state);
    EXPECT_EQ(owned->getGraphicsScene()->items().size(), 9 + 1 + 2 + 1);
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
    return item->polygon().translated(item->pos());
}

TEST_F(SceneTest, RangeOutlineEnclosesExactlyTheCellsWithinTheDistance)
{
    const krellix::GameInitState state = initState(21, 21, {"Red"});
    scene.init(state);
    const krellix::Coord centre = rc(10, 5);
    for (std::int32_t distance : {0, 1, 2, 3, 5, 8}) {
        SCOPED_TRACE(distance);
        krellix::GameState frame;
        krellix::RobotState seer = robot({0, 0, centre});
        seer.viewDistance = distance;
        frame.robots = {seer};
        scene.update(frame);
        scene.select(ObjectRef::robot(0), frame);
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
            for (const QPointF& corner : placed(scene.getGameField()->getPolygons()[i])) {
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

    EXPECT_EQ(scene.getSelectionMarker(), nullptr);
    scene.update(first);
    scene.select(ObjectRef::robot(2), first);
    const SelectionMarker* marker = scene.getSelectionMarker();
    ASSERT_NE(marker, nullptr);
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

    scene.update(moved);
    EXPECT_EQ(marker->getRing()->pos(), scene.getCellPosition(rc(4, 3)));
    EXPECT_EQ(marker->getViewOutline()->pos(), scene.getCellPosition(rc(4, 3)));
    EXPECT_EQ(marker->getShootOutline()->polygon(), marker->rangeOutline(1));

    scene.update(gone);
    for (const QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(marker->getRing()), static_cast<QGraphicsItem*>(marker->getViewOutline()),
          static_cast<QGraphicsItem*>(marker->getShootOutline()),
          static_cast<QGraphicsItem*>(marker->getTransmitOutline())})
        EXPECT_FALSE(item->isVisible());

    // A base has a ring but no ranges.
    scene.select(ObjectRef::base(0), gone);
    EXPECT_TRUE(marker->getRing()->isVisible());
    EXPECT_EQ(marker->getRing()->pos(), scene.getCellPosition(rc(8, 2)));
    EXPECT_FALSE(marker->getViewOutline()->isVisible());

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
    const QPointF hitpointsBar = scene.findRobotItem(7)->getHitpointsBar()->mapToScene(
        scene.findRobotItem(7)->getHitpointsBar()->rect().center());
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
    scene.select(ObjectRef::robot(7), state);
    EXPECT_TRUE(scene.findObjectAt(scene.getCellPosition(rc(4, 4))).isNone());
    EXPECT_TRUE(scene.findObjectAt(robotCentre) == ObjectRef::robot(7));

    krellix::GameState robotGone;
    robotGone.bases = state.bases;
    scene.update(robotGone);
    EXPECT_TRUE(scene.findObjectAt(robotCentre).isNone());
}

} // namespace
