// The window on a game played on a drawn map: holes left as empty ground, the
// strength plot and the inspector as on any map, and replays that keep the map.
#include "MainWindow.h"
#include "MyGraphicsView.h"
#include "krellix/GameMap.h"
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix/ReplayReader.h"
#include "krellix2d/GameField.h"
#include "krellix2d/Inspector.h"
#include "krellix2d/Player.h"
#include "krellix2d/ReplayFeeder.h"
#include "krellix2d/Scene.h"
#include "krellix2d/SessionWrapper.h"
#include "krellix2d/StrengthPlot.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QDir>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using krellix2d::ObjectRef;
using krellix2d::test::action;
using krellix2d::test::oneTeamLeft;
using krellix2d::test::waitFor;

namespace {

const QString ISLANDS = "examples/games/islands.txt";

class MainWindowDrawnMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QSettings().fileName().startsWith(QDir::tempPath())) << QSettings().fileName().toStdString();
        QSettings().clear();
        ASSERT_TRUE(directory.isValid());
        window = std::make_unique<MainWindow>();
        window->resize(1100, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Plays the islands until a few dozen turns are recorded, then stops and pauses.
    void playIslands()
    {
        window->openFile(ISLANDS);
        ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() >= 40 || oneTeamLeft(*window); }));
        action(*window, "actionStop")->trigger();
        QTest::qWait(50); // the last queued frames arrive
        action(*window, "actionPause")->trigger();
    }

    QTemporaryDir directory;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowDrawnMapTest, HolesAreEmptyGroundAndPlotAndInspectorWork)
{
    playIslands();
    const krellix::GameMap& map = *window->getSessionWrapper()->getSession()->getWorld()->getMap();
    const krellix2d::GameField* field = window->getScene()->getGameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getCells(), map.getAllCoords());
    ASSERT_EQ(field->getPolygons().size(), static_cast<std::size_t>(map.getCellCount()));

    // Not a cell polygon anywhere in the water between the islands: robots,
    // bases and markers are the only other items, and none stands there.
    const std::set<const QGraphicsItem*> cells(field->getPolygons().begin(), field->getPolygons().end());
    int holesWithoutPolygon = 0;
    for (int row = 0; row < 25; ++row) {
        for (int place = 0; place < 40; ++place) {
            const krellix::Coord coord(place - row / 2, row);
            if (map.hasCell(coord))
                continue;
            const QPointF centre = field->getLayoutPosition(coord);
            for (QGraphicsItem* item : window->getScene()->getGraphicsScene()->items(centre))
                ASSERT_EQ(cells.count(item), 0u) << "a cell drawn on the hole " << krellix::coordToString(coord);
            ++holesWithoutPolygon;
        }
    }
    EXPECT_GT(holesWithoutPolygon, 600) << "the water is most of the drawing";

    krellix2d::Player* player = window->getPlayer();
    krellix2d::StrengthPlot* plot = window->getStrengthPlot();
    ASSERT_EQ(plot->getFrameCount(), player->getFrameCount());
    ASSERT_EQ(plot->getTeams().size(), 2u);
    const int last = player->getFrameCount() - 1;
    const krellix::GameState& frame = player->getFrame(last);
    ASSERT_FALSE(frame.robots.empty());
    std::int32_t redRobots = 0;
    for (const krellix::RobotState& robot : frame.robots)
        redRobots += robot.teamId == plot->getTeams()[0].id;
    EXPECT_EQ(plot->getRobotCount(last, 0), redRobots);

    player->setCurrentFrame(last);
    const krellix::RobotState& robot = frame.robots.front();
    MyGraphicsView* view = window->getGraphicsView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->mapFromScene(window->getScene()->getCellPosition(robot.getCoord())));
    ASSERT_TRUE(window->getInspector()->getSelection() == ObjectRef::robot(robot.id));
    EXPECT_EQ(window->getInspector()->getField("Hitpoints"), QString::number(robot.hitpoints));
}

TEST_F(MainWindowDrawnMapTest, SavedReplayKeepsTheMapAndReopensWithoutTheGame)
{
    playIslands();
    const QString path = directory.filePath("islands.krx");
    ASSERT_TRUE(window->saveReplay(path));
    krellix::ReplayReader reader(path.toStdString());
    ASSERT_TRUE(reader.getMetadata().map.has_value());
    EXPECT_EQ(reader.getMetadata().map->file, "../maps/islands.map");
    EXPECT_EQ(reader.getMetadata().map->title, "Islands");
    EXPECT_EQ(reader.getInitState().getCells(),
              window->getSessionWrapper()->getSession()->getWorld()->getMap()->getAllCoords());

    window->openFile(path);
    ASSERT_TRUE(waitFor([&] { return window->getReplayFeeder() && window->getReplayFeeder()->isFinished(); }));
    EXPECT_EQ(window->getScene()->getGameField()->getCells(), reader.getInitState().getCells());
    EXPECT_EQ(window->getPlayer()->getFrameCount(), reader.getFrameCount());
    EXPECT_EQ(window->getStrengthPlot()->getFrameCount(), reader.getFrameCount());

    const QString again = directory.filePath("again.krx");
    ASSERT_TRUE(window->saveReplay(again));
    EXPECT_EQ(krellix::ReplayReader(again.toStdString()).getMetadata(), reader.getMetadata());
}

} // namespace
