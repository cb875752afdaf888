// The window's inspector, strength plot, Home and End, on a replay whose
// every frame is known and on a live game.
#include "MainWindow.h"
#include "MyGraphicsView.h"
#include "krellix/GameSession.h"
#include "krellix/Version.h"
#include "krellix2d/Inspector.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "krellix2d/Scene.h"
#include "krellix2d/SessionWrapper.h"
#include "krellix2d/StrengthPlot.h"
#include "support/Replays.h"
#include "support/Snapshots.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QGraphicsPolygonItem>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using krellix2d::ObjectRef;
using krellix2d::test::action;
using krellix2d::test::oneTeamLeft;
using krellix2d::test::openWindow;
using krellix2d::test::rc;
using krellix2d::test::showsIteration;
using krellix2d::test::titleIteration;
using krellix2d::test::waitFor;

namespace {

const QString DUEL = "tests/krellix2d/data/duel.txt";

class MainWindowInspectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp, and with it the test, when openWindow's own
        // assertions fail, so no test goes on with a window that was never set up.
        ASSERT_NO_FATAL_FAILURE(openWindow(window, QSize(1100, 760)));
        window->activateWindow();
        // Key presses in these tests go to the window through press, so SetUp waits until the
        // window really is active before any test starts.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Opens a replay of walk(40), read to the end and paused on frame 0.
    void openWalk()
    {
        ASSERT_TRUE(directory.isValid());
        const QString path = directory.filePath("walk.krx");
        // walk(40) gives 40 frames, numbered 0 to 39, which is why End later shows iteration 39 of
        // 40.
        krellix2d::test::writeReplay(path.toStdString(), krellix2d::test::walk(40));
        window->openFile(path);
        // Waiting until the recording is finished makes the frame count final, so End lands on
        // frame 39 and not on whatever frame had been read so far.
        ASSERT_TRUE(waitFor([&] { return window->getRecording()->isFinished(); }));
        // Pausing before the frame is set keeps playback from moving the shown frame away from 0
        // afterwards.
        action(*window, "actionPause")->trigger();
        window->getPlayer()->setCurrentFrame(0);
    }

    void clickOn(const QPointF& scenePos)
    {
        MyGraphicsView* view = window->getGraphicsView();
        // QTest clicks take widget coordinates, so the scene point is mapped into the view and the
        // click goes to its viewport, where a QGraphicsView receives its mouse events.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(scenePos));
    }

    // Keys go to the main window rather than the view, so Home, End, Right and Escape are tested
    // as the window handles them.
    void press(Qt::Key key) { QTest::keyClick(window.get(), key); }

    bool ringShown() const
    {
        // False both when the scene has no marker at all and when the marker exists with its ring
        // hidden.
        const krellix2d::SelectionMarker* marker = window->getScene()->getSelectionMarker();
        return marker && marker->getRing()->isVisible();
    }

    // Declared before window, so it is destroyed after it: C++ destroys members in reverse order,
    // and the window is gone before the temporary directory and its replay are removed.
    QTemporaryDir directory;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowInspectorTest, HomeAndEndJumpToTheFirstAndLastRecordedTurn)
{
    openWalk();
    // Frame 17 lies away from both ends, so End and Home each have to move the shown frame.
    window->getPlayer()->setCurrentFrame(17);
    press(Qt::Key_End);
    // The title counts frames from zero and shows the frame count, so the last of 40 frames reads
    // iteration 39 of 40; the slider holds the same index.
    EXPECT_EQ(window->windowTitle(), QString("Krellix v%1: iteration 39 of 40").arg(krellix::KRELLIX_VERSION));
    EXPECT_EQ(window->getFrameSlider()->value(), 39);
    press(Qt::Key_Home);
    EXPECT_EQ(titleIteration(*window), 0);
    action(*window, "actionLast")->trigger();
    EXPECT_EQ(titleIteration(*window), 39);
    action(*window, "actionFirst")->trigger();
    EXPECT_EQ(titleIteration(*window), 0);
    EXPECT_EQ(window->getStrengthPlot()->getCurrentFrame(), 0);
}

TEST_F(MainWindowInspectorTest, ClickedRobotIsFollowedUntilItIsDestroyed)
{
    openWalk();
    window->getPlayer()->setCurrentFrame(4);
    krellix2d::Scene* scene = window->getScene();
    const QPointF blue = scene->getCellPosition(rc(4, 4));
    clickOn(blue);
    krellix2d::Inspector* inspector = window->getInspector();
    // ASSERT rather than EXPECT: every later check in this test reads the selected robot.
    ASSERT_TRUE(inspector->getSelection() == ObjectRef::robot(1));
    EXPECT_TRUE(scene->getSelection() == ObjectRef::robot(1));
    EXPECT_EQ(inspector->getStatus(), "Robot 1 (Blue)");
    // walk(40) gives robot 1 six hitpoints in frame 4 and five in frame 5, so the field after
    // Right shows that the inspector rereads the frame shown.
    EXPECT_EQ(inspector->getField("Hitpoints"), "6");
    EXPECT_TRUE(window->findChild<QDockWidget*>("inspectorDock")->isVisible());
    EXPECT_TRUE(ringShown());
    EXPECT_EQ(scene->getSelectionMarker()->getRing()->pos(), blue);

    press(Qt::Key_Right);
    EXPECT_EQ(titleIteration(*window), 5);
    EXPECT_EQ(inspector->getField("Hitpoints"), "5");

    // In frame 39 robot 1 no longer exists; the inspector keeps the selection but reports it
    // absent, names the iteration it was destroyed in and hides the ring.
    press(Qt::Key_End);
    EXPECT_FALSE(inspector->isPresent());
    EXPECT_EQ(inspector->getStatus(), "Robot 1 (Blue): destroyed in iteration 29");
    EXPECT_FALSE(ringShown());

    press(Qt::Key_Home);
    // In frame 0 the robot does not exist yet, and the status gives no team name.
    EXPECT_EQ(inspector->getStatus(), "Robot 1: not built yet");
    // The selection is an ObjectRef to robot 1, not a scene item, so it survives the frames where
    // the robot is absent and brings the ring back in frame 12.
    window->getPlayer()->setCurrentFrame(12);
    EXPECT_EQ(inspector->getStatus(), "Robot 1 (Blue)");
    EXPECT_TRUE(ringShown());
}

TEST_F(MainWindowInspectorTest, EscapeOrEmptyGroundClearsTheSelection)
{
    openWalk();
    window->getPlayer()->setCurrentFrame(3);
    krellix2d::Scene* scene = window->getScene();
    // Robot 0 walks row 1: at column 3 in frame 3.
    clickOn(scene->getCellPosition(rc(1, 3)));
    ASSERT_TRUE(window->getInspector()->getSelection() == ObjectRef::robot(0));
    press(Qt::Key_Escape);
    EXPECT_TRUE(window->getInspector()->getSelection().isNone());
    EXPECT_TRUE(scene->getSelection().isNone());
    EXPECT_FALSE(ringShown());
    EXPECT_EQ(window->getInspector()->getStatus(), "Click a robot or base to inspect it.");

    // Row 6, column 3 holds base 1, which has no attack team.
    clickOn(scene->getCellPosition(rc(6, 3)));
    ASSERT_TRUE(window->getInspector()->getSelection() == ObjectRef::base(1));
    EXPECT_EQ(window->getInspector()->getField("Attack team"), "none");
    // In frame 3 this cell holds neither robot nor base, so a click there deselects.
    clickOn(scene->getCellPosition(rc(3, 1)));
    EXPECT_TRUE(window->getInspector()->getSelection().isNone());
    EXPECT_FALSE(ringShown());

    // Dragging the view is no click.
    MyGraphicsView* view = window->getGraphicsView();
    // The press starts on robot 0's cell, where a plain click would select it; moving 40 by 30
    // pixels before the release makes it a drag, so the selection has to stay empty.
    const QPoint start = view->mapFromScene(scene->getCellPosition(rc(1, 3)));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(view->viewport(), start + QPoint(40, 30));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start + QPoint(40, 30));
    EXPECT_TRUE(window->getInspector()->getSelection().isNone());
}

TEST_F(MainWindowInspectorTest, PlotSeriesMatchTheRecordedFramesOfABattle)
{
    window->openFile(DUEL);
    // Or fewer, when the game ends sooner.
    ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() >= 30 || oneTeamLeft(*window); }));
    // Stop ends the computation; the 50 ms wait lets frames already queued reach the player and
    // the plot, and Pause holds the shown frame still.
    action(*window, "actionStop")->trigger();
    QTest::qWait(50);
    action(*window, "actionPause")->trigger();
    krellix2d::Player* player = window->getPlayer();
    krellix2d::StrengthPlot* plot = window->getStrengthPlot();
    // The plot holds one entry per frame the player has, so the loop below can index both with i.
    ASSERT_EQ(plot->getFrameCount(), player->getFrameCount());
    const std::vector<krellix2d::StrengthPlot::Team>& teams = plot->getTeams();
    ASSERT_EQ(teams.size(), 2u);
    int robotsSeen = 0;
    for (std::size_t t = 0; t < teams.size(); ++t) {
        EXPECT_EQ(teams[t].name, window->getScene()->getTeamName(teams[t].id));
        EXPECT_EQ(teams[t].color, window->getScene()->getTeamColor(teams[t].id));
        // Counts are recomputed from each frame: adding the bool of a team match adds 1 for every
        // robot or base of team t. ASSERT stops at the first mismatch instead of reporting it
        // again for each later frame.
        for (int i = 0; i < player->getFrameCount(); ++i) {
            const krellix::GameState& frame = *player->getFrame(i);
            std::int32_t robots = 0;
            std::int32_t bases = 0;
            for (const krellix::RobotState& robot : frame.robots)
                robots += robot.teamId == teams[t].id;
            for (const krellix::BaseState& base : frame.bases)
                bases += base.teamId == teams[t].id;
            ASSERT_EQ(plot->getRobotCount(i, t), robots) << "team " << t << ", frame " << i;
            ASSERT_EQ(plot->getBaseCount(i, t), bases) << "team " << t << ", frame " << i;
            robotsSeen += robots;
        }
    }
    // A positive total keeps the comparison from passing on frames that hold no robots.
    EXPECT_GT(robotsSeen, 0);

    // A click on the plot shows that turn, and the cursor follows the frame shown.
    const int x = static_cast<int>(std::lround(plot->cursorX(10)));
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(x, plot->height() / 2));
    EXPECT_EQ(titleIteration(*window), 10);
    EXPECT_EQ(plot->getCurrentFrame(), 10);
    // Stepping with actionNext moves the plot cursor too, from 10 to 11.
    action(*window, "actionNext")->trigger();
    EXPECT_EQ(plot->getCurrentFrame(), 11);
}

TEST_F(MainWindowInspectorTest, RendersTheInspectorAndThePlotForPeopleToLookAt)
{
    window->openFile(DUEL);
    window->getFpsSlider()->setValue(100);
    ASSERT_TRUE(waitFor([&] { return showsIteration(*window, 60); }));
    action(*window, "actionPause")->trigger();
    QTest::qWait(50);
    const krellix2d::Player* player = window->getPlayer();
    // The robot is taken from the frame shown after pausing, so its cell still holds it when
    // clicked.
    const krellix::GameState& shown = *player->getShownFrame();
    ASSERT_FALSE(shown.robots.empty());
    const krellix::RobotState& robot = shown.robots.back();
    clickOn(window->getScene()->getCellPosition(robot.coord));
    ASSERT_TRUE(window->getInspector()->getSelection() == ObjectRef::robot(robot.id));
    // The wait lets the window repaint with the ring and the inspector before it is grabbed.
    QTest::qWait(50);

    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The selection ring's orange is on screen.
    bool sawRing = false;
    // Both loop conditions test sawRing, so the scan stops at the first pixel of the exact
    // selection orange.
    for (int y = 0; y < image.height() && !sawRing; ++y)
        for (int x = 0; x < image.width() && !sawRing; ++x)
            sawRing = image.pixelColor(x, y) == QColor(255, 140, 0);
    EXPECT_TRUE(sawRing);
    // mkpath creates missing parent directories and also succeeds when the directory already
    // exists; the saved image is kept for a person to look at.
    const QString artifacts = QString(KRELLIX_BINARY_DIR) + "/artifacts";
    ASSERT_TRUE(QDir().mkpath(artifacts));
    EXPECT_TRUE(image.save(artifacts + "/inspector-and-plot.png"));
}

} // namespace
