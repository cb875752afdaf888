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
#include "krellix2d/Recording.h"
#include "krellix2d/ReplayFeeder.h"
#include "krellix2d/Scene.h"
#include "krellix2d/SessionWrapper.h"
#include "krellix2d/StrengthPlot.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using krellix2d::ObjectRef;
using krellix2d::test::action;
using krellix2d::test::oneTeamLeft;
using krellix2d::test::openWindow;
using krellix2d::test::waitFor;

namespace {

// A relative path to a game on a drawn map, resolved from the working directory.
const QString ISLANDS = "examples/games/islands.txt";

class MainWindowDrawnMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        ASSERT_NO_FATAL_FAILURE(openWindow(window, QSize(1100, 760)));
    }

    // Plays the islands until a few dozen turns are recorded, then stops and pauses.
    void playIslands()
    {
        window->openFile(ISLANDS);
        // Playing stops at 40 frames, or earlier if only one team is left, so the recording may
        // hold fewer than 40 frames.
        ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() >= 40 || oneTeamLeft(*window); }));
        // The game is stopped before playback is paused, so the later checks read a fixed set of
        // frames.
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
    // The field's cells are exactly the map's cells, with the holes left out.
    EXPECT_EQ(field->getCells(), map.getAllCoords());

    // The field drawn on a canvas of a colour it never uses: every hole in
    // the water between the islands keeps that colour at its centre, every
    // cell is painted over.
    const QColor untouched(255, 0, 255);
    const QRectF bounds = field->getBounds();
    const qreal scale = 4;
    // Scale 4 makes each cell span several pixels, and the extra pixel each way keeps a centre on
    // the far edge inside the image after rounding.
    QImage canvas((bounds.size() * scale).toSize() + QSize(1, 1), QImage::Format_RGB32);
    canvas.fill(untouched);
    {
        QPainter painter(&canvas);
        painter.scale(scale, scale);
        // Translating by the bounds' corner puts the field's top-left at the canvas origin,
        // matching the subtraction in pixelAt.
        painter.translate(-bounds.topLeft());
        field->paint(painter, bounds);
    }
    const auto pixelAt = [&](const krellix::Coord& coord) {
        // A cell's layout position, shifted and scaled the same way as the painter, gives its
        // centre pixel.
        return canvas.pixelColor(((field->getLayoutPosition(coord) - bounds.topLeft()) * scale).toPoint());
    };
    int holes = 0;
    for (int row = 0; row < 25; ++row) {
        for (int place = 0; place < 40; ++place) {
            // The first coordinate is offset by row / 2 with integer division, so row 5 covers
            // places -2 to 37.
            const krellix::Coord coord(place - row / 2, row);
            if (map.hasCell(coord)) {
                ASSERT_NE(pixelAt(coord), untouched) << "a cell left undrawn " << krellix::coordToString(coord);
                continue;
            }
            // Positions outside the field's bounds are off the canvas and are skipped.
            if (!bounds.contains(field->getLayoutPosition(coord)))
                continue;
            ASSERT_EQ(pixelAt(coord), untouched) << "a cell drawn on the hole " << krellix::coordToString(coord);
            // A hole also yields no cell when hit-tested at its centre.
            EXPECT_FALSE(field->cellAt(field->getLayoutPosition(coord)).has_value());
            ++holes;
        }
    }
    EXPECT_GT(holes, 300) << "the water is most of the drawing";

    krellix2d::Player* player = window->getPlayer();
    krellix2d::StrengthPlot* plot = window->getStrengthPlot();
    // The plot holds one entry per recorded frame and one per team.
    ASSERT_EQ(plot->getFrameCount(), player->getFrameCount());
    ASSERT_EQ(plot->getTeams().size(), 2u);
    const int last = player->getFrameCount() - 1;
    const std::shared_ptr<const krellix::GameState> shown = player->getFrame(last);
    ASSERT_NE(shown, nullptr);
    const krellix::GameState& frame = *shown;
    ASSERT_FALSE(frame.robots.empty());
    std::int32_t redRobots = 0;
    for (const krellix::RobotState& robot : frame.robots)
        redRobots += robot.teamId == plot->getTeams()[0].id;
    EXPECT_EQ(plot->getRobotCount(last, 0), redRobots);

    // Showing the last frame puts its robots on screen, where the click can reach them.
    player->setCurrentFrame(last);
    const krellix::RobotState& robot = frame.robots.front();
    MyGraphicsView* view = window->getGraphicsView();
    // Clicking the centre of the first robot's cell must select that robot in the inspector.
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
    ASSERT_TRUE(waitFor([&] { return !window->isSavingReplay(); }));
    krellix::ReplayReader reader(path.toStdString());
    ASSERT_TRUE(reader.getMetadata().map.has_value());
    // The map is recorded in the metadata by a relative file path and a title.
    EXPECT_EQ(reader.getMetadata().map->file, "../maps/islands.map");
    EXPECT_EQ(reader.getMetadata().map->title, "Islands");
    // The replay's initial state holds the same cells as the played map.
    EXPECT_EQ(reader.getInitState().getCells(),
              window->getSessionWrapper()->getSession()->getWorld()->getMap()->getAllCoords());

    window->openFile(path);
    // The feeder and the recording are both checked to exist before isFinished is called on the
    // recording.
    ASSERT_TRUE(waitFor([&] {
        return window->getReplayFeeder() && window->getRecording() && window->getRecording()->isFinished();
    }));
    // Opening the replay rebuilds the same field and the same frame count for both player and
    // plot.
    EXPECT_EQ(window->getScene()->getGameField()->getCells(), reader.getInitState().getCells());
    EXPECT_EQ(window->getPlayer()->getFrameCount(), reader.getFrameCount());
    EXPECT_EQ(window->getStrengthPlot()->getFrameCount(), reader.getFrameCount());

    const QString again = directory.filePath("again.krx");
    ASSERT_TRUE(window->saveReplay(again));
    ASSERT_TRUE(waitFor([&] { return !window->isSavingReplay(); }));
    // Saving the reopened replay gives metadata equal to the first save's, so the map survives a
    // round trip.
    EXPECT_EQ(krellix::ReplayReader(again.toStdString()).getMetadata(), reader.getMetadata());
}

} // namespace
