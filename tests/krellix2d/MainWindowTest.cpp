/*
 * Drives a MainWindow through its menus, dialogs and games, and checks what a spectator would see.
 * The window's form comes first: its menus, actions, toolbar widgets and starting values. Then
 * come the game paths: playing, stopping and restarting a sample game, the open dialog and the
 * "last_open_dir" setting, error boxes for files that fail to load, keeping one game's snapshots
 * out of the next, and closing or reopening while a script never returns. Last come rendering
 * checks, which save images under the build's artifacts directory. Games run in the background, so
 * each check first polls with waitFor, loaded or QTest::qWait until the window has caught up.
 */
#include "MainWindow.h"
#include "MyGraphicsView.h"
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix/ReplayWriter.h"
#include "krellix/Version.h"
#include "krellix2d/Inspector.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "krellix2d/Scene.h"
#include "krellix2d/SessionWrapper.h"
#include "support/ModalBoxWatcher.h"
#include "support/Replays.h"
#include "support/Snapshots.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>

using krellix2d::test::action;
using krellix2d::test::FileDialogAnswer;
using krellix2d::test::loaded;
using krellix2d::test::ModalBoxWatcher;
using krellix2d::test::openWindow;
using krellix2d::test::showsIteration;
using krellix2d::test::titleIteration;
using krellix2d::test::waitFor;

namespace {

// Sample games, as paths relative to the working directory, so the tests must run from a directory
// that holds them. The duel has a 12 x 8 field and three bases; BROKEN fails with an unknown Team
// tag; FOREVER builds a robot whose program never returns.
const QString DUEL = "tests/krellix2d/data/duel.txt";
const QString ENDLESS = "tests/krellix2d/data/endless.txt";
const QString BROKEN = "tests/krellix2d/data/broken.txt";
const QString FOREVER = "tests/krellix2d/data/forever.txt";

// Each test gets a fresh window from SetUp, and it is destroyed when the fixture is, unless a test
// resets it first.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here stops the test before its body runs, so no body ever meets a null
        // window.
        ASSERT_NO_FATAL_FAILURE(openWindow(window));
    }

    // Plays fast so that frames follow each other within a test's patience.
    void playFast() { window->getFpsSlider()->setValue(100); }

    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, FormHasItsMenusActionsAndToolBar)
{
    EXPECT_EQ(window->objectName(), "MainWindow");
    EXPECT_EQ(window->windowTitle(), QString("Krellix v%1").arg(krellix::KRELLIX_VERSION));
    // The default size; the rendering tests resize the window before they take images.
    EXPECT_EQ(window->size(), QSize(800, 600));
    EXPECT_FALSE(window->menuBar()->isNativeMenuBar());

    // One row for each action: its object name, its text, its shortcut and the object name of the
    // menu that must hold it.
    const struct {
        const char* name;
        const char* text;
        const char* shortcut;
        const char* menu;
    } actions[] = {
        {"actionOpen", "Open...", "Ctrl+O", "menuFile"},
        {"actionOpenWithSeed", "Open with seed...", "Ctrl+Shift+O", "menuFile"},
        {"actionSaveReplay", "Save replay...", "Ctrl+S", "menuFile"},
        {"actionRestart", "Restart", "Ctrl+R", "menuFile"},
        {"actionStop", "Stop", "Ctrl+Q", "menuFile"},
        {"actionTurnLimit", "Turn limit...", "Ctrl+L", "menuFile"},
        {"actionExit", "Exit", "Ctrl+X", "menuFile"},
        {"actionPlay", "Play", "Return", "menuPlayer"},
        {"actionPause", "Pause", "Space", "menuPlayer"},
        {"actionNext", "Next", "Right", "menuPlayer"},
        {"actionPrev", "Prev", "Left", "menuPlayer"},
        {"actionFirst", "First", "Home", "menuPlayer"},
        {"actionLast", "Last", "End", "menuPlayer"},
        {"actionFit", "Fit", "Ctrl+0", "menuPlayer"},
        {"actionClearSelection", "Clear selection", "Esc", "menuPlayer"},
        {"actionAbout", "About...", "Ctrl+A", "menuHelp"},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        QAction* found = action(*window, a.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), a.text);
        // The expected string is parsed into a QKeySequence, so the comparison is between key
        // sequences and not between texts.
        EXPECT_EQ(found->shortcut(), QKeySequence(a.shortcut));
        auto* menu = window->findChild<QMenu*>(a.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->actions().contains(found));
    }

    // Menu titles differ from their object names: menuFile is shown as "Game" and menuPlayer as
    // "Viewer".
    QList<QString> menuTitles;
    for (QAction* menuAction : window->menuBar()->actions())
        menuTitles << menuAction->text();
    EXPECT_EQ(menuTitles, (QList<QString>{"Game", "Viewer", "Help"}));
    const QList<QAction*> gameMenu = window->findChild<QMenu*>("menuFile")->actions();
    // Nine entries; the second and third are not checked here, the seventh opens the menuNative
    // submenu and a separator stands before Exit.
    ASSERT_EQ(gameMenu.size(), 9);
    EXPECT_EQ(gameMenu[0], action(*window, "actionOpen"));
    EXPECT_EQ(gameMenu[3], action(*window, "actionRestart"));
    EXPECT_EQ(gameMenu[4], action(*window, "actionStop"));
    EXPECT_EQ(gameMenu[5], action(*window, "actionTurnLimit"));
    EXPECT_EQ(gameMenu[6]->menu(), window->findChild<QMenu*>("menuNative"));
    EXPECT_TRUE(gameMenu[7]->isSeparator());
    EXPECT_EQ(gameMenu[8], action(*window, "actionExit"));
    const QList<QAction*> viewerMenu = window->findChild<QMenu*>("menuPlayer")->actions();
    // Twelve entries; the last two are titled "Inspector" and "Strength", and the docks they
    // belong with must exist.
    ASSERT_EQ(viewerMenu.size(), 12);
    EXPECT_EQ(viewerMenu[3], action(*window, "actionPrev"));
    EXPECT_EQ(viewerMenu[4], action(*window, "actionFirst"));
    EXPECT_EQ(viewerMenu[5], action(*window, "actionLast"));
    EXPECT_EQ(viewerMenu[6], action(*window, "actionFit"));
    EXPECT_TRUE(viewerMenu[7]->isSeparator());
    EXPECT_EQ(viewerMenu[8], action(*window, "actionClearSelection"));
    EXPECT_EQ(viewerMenu[10]->text(), "Inspector");
    EXPECT_EQ(viewerMenu[11]->text(), "Strength");
    EXPECT_NE(window->findChild<QDockWidget*>("inspectorDock"), nullptr);
    EXPECT_NE(window->findChild<QDockWidget*>("strengthDock"), nullptr);

    auto* toolBar = window->findChild<QToolBar*>("toolBar");
    ASSERT_NE(toolBar, nullptr);
    const QList<QAction*> tools = toolBar->actions();
    // Widgets added to the toolbar count among its actions, so widgetForAction maps entries 4 to 7
    // back to the frame slider, the "FPS:" label, the FPS slider and its value label.
    ASSERT_EQ(tools.size(), 8);
    EXPECT_EQ(tools[0], action(*window, "actionPlay"));
    EXPECT_EQ(tools[3], action(*window, "actionPrev"));
    EXPECT_EQ(toolBar->widgetForAction(tools[4]), window->getFrameSlider());
    auto* fpsLabel = qobject_cast<QLabel*>(toolBar->widgetForAction(tools[5]));
    ASSERT_NE(fpsLabel, nullptr);
    EXPECT_EQ(fpsLabel->text(), "FPS:");
    EXPECT_EQ(toolBar->widgetForAction(tools[6]), window->getFpsSlider());
    EXPECT_EQ(toolBar->widgetForAction(tools[7]), window->getFpsValueLabel());

    // The speed a new player starts with: one frame every 500 ms.
    QSlider* fps = window->getFpsSlider();
    EXPECT_EQ(fps->minimum(), 1);
    EXPECT_EQ(fps->maximum(), 100);
    EXPECT_EQ(fps->value(), 2);
    EXPECT_EQ(window->getFpsValueLabel()->text(), "2");
    EXPECT_EQ(fps->maximumWidth(), 100);
    // With no game the frame slider keeps a maximum of 10; once a game with no frames is open it
    // becomes -1.
    EXPECT_EQ(window->getFrameSlider()->maximum(), 10);
    EXPECT_EQ(window->getStatusLabel()->textFormat(), Qt::RichText);
    EXPECT_EQ(window->getStatusLabel()->styleSheet(), "padding: 0px 0px 5px 5px");

    MyGraphicsView* view = window->getGraphicsView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), "graphicsView");
    EXPECT_TRUE(view->hasMouseTracking());
    EXPECT_EQ(view->dragMode(), QGraphicsView::ScrollHandDrag);
    EXPECT_TRUE(view->renderHints().testFlag(QPainter::Antialiasing));
    EXPECT_TRUE(view->renderHints().testFlag(QPainter::SmoothPixmapTransform));
}

// With no player and no session, every playback command and a slider move must leave the title
// alone, create nothing and store no setting.
TEST_F(MainWindowTest, CommandsBeforeAnyGameDoNothing)
{
    for (const char* name : {"actionPlay", "actionPause", "actionNext", "actionPrev", "actionStop", "actionRestart"})
        action(*window, name)->trigger();
    window->getFrameSlider()->setValue(3);
    EXPECT_EQ(window->windowTitle(), QString("Krellix v%1").arg(krellix::KRELLIX_VERSION));
    EXPECT_EQ(window->getPlayer(), nullptr);
    EXPECT_EQ(window->getSessionWrapper(), nullptr);
    EXPECT_FALSE(QSettings().contains("last_open_dir"));
}

TEST_F(MainWindowTest, PlaysASampleGameThenStopsAndRestarts)
{
    window->openFile(DUEL);
    // Loading goes on in the background, so right after openFile the window is still loading and
    // its run state label says so.
    EXPECT_TRUE(window->isLoading());
    EXPECT_EQ(window->getRunStateLabel()->text(), "Loading the game");
    ASSERT_TRUE(loaded(*window));
    // Opened, but no snapshot has arrived yet: the empty frame is shown.
    EXPECT_EQ(window->windowTitle(), QString("Krellix v%1: iteration 0 of 0").arg(krellix::KRELLIX_VERSION));
    // The maximum is the frame count minus one, so no frames gives -1.
    EXPECT_EQ(window->getFrameSlider()->maximum(), -1);
    EXPECT_EQ(window->getStatusLabel()->text(), "<table><tr></tr></table>");
    // The setting stores the absolute path, while getGamePath keeps the relative path that
    // openFile was given.
    EXPECT_EQ(QSettings().value("last_open_dir").toString(), QDir::current().absoluteFilePath(DUEL));
    EXPECT_EQ(window->getGamePath(), DUEL);
    // Without a seed the clock's is used, and shown.
    const unsigned int seed = window->getSessionWrapper()->getSession()->getWorld()->getPlacementSeed();
    EXPECT_EQ(window->getSeedLabel()->text(), QString("Seed: %1").arg(seed));

    playFast();
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 3; })) << window->windowTitle().toStdString();
    krellix2d::Scene* scene = window->getScene();
    EXPECT_EQ(scene->getTeamIds(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(scene->getGameField()->getCells().size(), 12u * 8u);
    const QString table = window->getStatusLabel()->text();
    // One table cell for each team in team order, with a colour and with counts of robots (any
    // number of digits) and bases (one digit).
    EXPECT_TRUE(
        QRegularExpression("^<table><tr>"
                           "<td style=\"background-color: #ff0000; color: #000000; padding: 3\">Red : robots: \\d+, "
                           "bases: \\d</td>"
                           "<td style=\"background-color: #00ff00; color: #000000; padding: 3\">Blue : robots: \\d+, "
                           "bases: \\d</td>"
                           "</tr></table>$")
            .match(table)
            .hasMatch())
        << table.toStdString();
    // The frame slider follows the frame that the title names.
    EXPECT_EQ(window->getFrameSlider()->value(), titleIteration(*window));

    // The session stops at once, but snapshots already queued still arrive; the count is read
    // after 50 ms and must not grow during the next 50 ms.
    action(*window, "actionStop")->trigger();
    krellix::GameSession* session = window->getSessionWrapper()->getSession();
    EXPECT_FALSE(session->isRunning());
    QTest::qWait(50); // the last queued frames arrive
    krellix2d::Player* player = window->getPlayer();
    const int recorded = player->getFrameCount();
    ASSERT_GT(recorded, 3);
    QTest::qWait(50);
    EXPECT_EQ(player->getFrameCount(), recorded);

    // The recording stays navigable after Stop.
    action(*window, "actionPause")->trigger();
    window->getFrameSlider()->setValue(1);
    // The title's second number is the frame count, not the last index: with 20 frames it reads
    // "iteration 1 of 20".
    EXPECT_EQ(window->windowTitle(), QString("Krellix v%1: iteration 1 of %2").arg(krellix::KRELLIX_VERSION).arg(recorded));
    EXPECT_EQ(window->getFrameSlider()->value(), 1);
    EXPECT_EQ(window->getFrameSlider()->maximum(), recorded - 1);
    action(*window, "actionNext")->trigger();
    EXPECT_EQ(titleIteration(*window), 2);
    action(*window, "actionPrev")->trigger();
    action(*window, "actionPrev")->trigger();
    action(*window, "actionPrev")->trigger();
    // Three Prev steps from 2 end at 0, so a Prev at frame 0 stays there.
    EXPECT_EQ(titleIteration(*window), 0);
    // QSlider clamps to its range: with 20 frames, 70 becomes 19, the last frame.
    window->getFrameSlider()->setValue(recorded + 50);
    EXPECT_EQ(titleIteration(*window), recorded - 1);

    // Restart starts a new session whose id is one higher than the stopped one's, and the title
    // goes back to iteration 0 of 0.
    const std::int32_t oldSessionId = session->getId();
    action(*window, "actionRestart")->trigger();
    ASSERT_TRUE(loaded(*window));
    EXPECT_EQ(window->windowTitle(), QString("Krellix v%1: iteration 0 of 0").arg(krellix::KRELLIX_VERSION));
    EXPECT_EQ(window->getSessionWrapper()->getSession()->getId(), oldSessionId + 1);
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 2; }));
}

TEST_F(MainWindowTest, OpenDialogStartsAtTheLastFileAndCancellingChangesNothing)
{
    {
        // An empty path is the answer this test uses for cancelling; the object records the
        // caption, filters, directory and selection of the dialog it answered, and the braces end
        // its life before the next trigger.
        FileDialogAnswer cancel("");
        action(*window, "actionOpen")->trigger();
        EXPECT_EQ(cancel.caption, "Open game file");
        EXPECT_EQ(cancel.filters, (QStringList{"Text files (*.txt)", "Replays (*.krx)", "All files (*.*)"}));
    }
    EXPECT_EQ(window->getPlayer(), nullptr);
    // A cancelled dialog leaves no player, no stored directory and no game path.
    EXPECT_FALSE(QSettings().contains("last_open_dir"));
    EXPECT_TRUE(window->getGamePath().isEmpty());

    const QString duel = QDir::current().absoluteFilePath(DUEL);
    {
        FileDialogAnswer choose(duel);
        action(*window, "actionOpen")->trigger();
    }
    EXPECT_EQ(window->getGamePath(), duel);
    EXPECT_EQ(QSettings().value("last_open_dir").toString(), duel);
    ASSERT_NE(window->getPlayer(), nullptr);
    playFast();
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 1; }));

    const int sessionId = window->getSessionWrapper()->getSession()->getId();
    {
        FileDialogAnswer cancel("");
        action(*window, "actionOpen")->trigger();
        // The second dialog opens in the last file's directory with that file already selected.
        EXPECT_EQ(cancel.directory, QFileInfo(duel).absolutePath());
        EXPECT_EQ(cancel.selected.value(0), duel);
    }
    // Cancelling while a game is loaded keeps the same session running.
    EXPECT_EQ(window->getSessionWrapper()->getSession()->getId(), sessionId);
}

TEST_F(MainWindowTest, UnloadableFileShowsTheErrorAndLeavesTheWindowUsable)
{
    window->openFile(DUEL);
    playFast();
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 1; }));
    // Pausing and waiting lets queued frames settle, so the title and table read next are the ones
    // a failed load must keep.
    action(*window, "actionPause")->trigger();
    QTest::qWait(20);
    const QString titleBefore = window->windowTitle();
    const QString tableBefore = window->getStatusLabel()->text();

    // Collects every modal box shown while it lives.
    ModalBoxWatcher boxes;
    window->openFile(BROKEN);
    ASSERT_TRUE(loaded(*window));
    ASSERT_EQ(boxes.getBoxes().size(), 1u);
    const ModalBoxWatcher::Box& box = boxes.getBoxes().front();
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "Invalid or unknown tag: Team");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.parent, window.get());
    // A failed load keeps the title and the status table, yet the game path and the setting
    // already name the broken file and the player reports no frames and is not playing.
    EXPECT_EQ(window->windowTitle(), titleBefore);
    EXPECT_EQ(window->getStatusLabel()->text(), tableBefore);
    EXPECT_EQ(window->getGamePath(), BROKEN);
    EXPECT_EQ(QSettings().value("last_open_dir").toString(), QDir::current().absoluteFilePath(BROKEN));
    EXPECT_EQ(window->getPlayer()->getFrameCount(), 0);
    EXPECT_FALSE(window->getPlayer()->isPlaying());

    // Restart tries the same file again.
    action(*window, "actionRestart")->trigger();
    ASSERT_TRUE(loaded(*window));
    ASSERT_EQ(boxes.getBoxes().size(), 2u);
    EXPECT_EQ(boxes.getBoxes().back().text, "Invalid or unknown tag: Team");

    // The error text holds the path exactly as openFile got it.
    window->openFile("tests/krellix2d/data/missing.txt");
    ASSERT_TRUE(loaded(*window));
    ASSERT_EQ(boxes.getBoxes().size(), 3u);
    EXPECT_EQ(boxes.getBoxes().back().text, "Failed to open game file tests/krellix2d/data/missing.txt");

    // A good file after three failures plays and raises no new box.
    window->openFile(DUEL);
    playFast();
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 2; }));
    EXPECT_EQ(boxes.getBoxes().size(), 3u);
}

TEST_F(MainWindowTest, SnapshotsOfThePreviousGameNeverReachTheNextOne)
{
    window->openFile(ENDLESS);
    ASSERT_TRUE(loaded(*window));
    // Let the endless game queue plenty of snapshots that nobody has read yet.
    QThread::msleep(100);
    // Opened while the endless game's snapshots are still queued.
    window->openFile(DUEL);
    krellix2d::Player* player = window->getPlayer();
    ASSERT_TRUE(waitFor([&] { return player->getFrameCount() >= 5; }));
    // Stopping and pausing, then waiting, fixes the frame count before the frames are walked.
    action(*window, "actionStop")->trigger();
    action(*window, "actionPause")->trigger();
    QTest::qWait(20);

    std::vector<krellix::GameState> frames;
    // Stepping through every frame must emit one frameChanged each, and frame i must have
    // iteration i; a leftover snapshot from the endless game would break this sequence or change
    // the base count.
    QObject::connect(player, &krellix2d::Player::frameChanged,
                     [&](const krellix::GameState& state) { frames.push_back(state); });
    for (int i = 0; i < player->getFrameCount(); ++i)
        player->setCurrentFrame(i);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(player->getFrameCount()));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].iteration, static_cast<int>(i));
    }
    // The duel's bases: one for each team and a neutral one.
    ASSERT_EQ(frames.front().bases.size(), 3u);
    EXPECT_EQ(window->getScene()->getGameField()->getCells().size(), 12u * 8u);
}

TEST_F(MainWindowTest, ClosingWhileAScriptLoopsForeverDoesNotHang)
{
    window->openFile(FOREVER);
    // Team ids appear only once the game's first state has reached the scene.
    ASSERT_TRUE(waitFor([&] { return window->getScene() && !window->getScene()->getTeamIds().empty(); }));
    // The first turn builds a robot whose program never returns.
    QTest::qWait(100);
    EXPECT_TRUE(window->getSessionWrapper()->getSession()->isRunning());
    const auto before = std::chrono::steady_clock::now();
    // Destroying the window must end the session even though a robot's program never returns;
    // waiting 5 seconds or more counts as a hang.
    window.reset();
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(MainWindowTest, OpeningAnotherGameWhileAScriptLoopsForeverDoesNotHang)
{
    window->openFile(FOREVER);
    QTest::qWait(100);
    // Replacing the looping game must not block: the duel still has to reach iteration 2.
    window->openFile(DUEL);
    playFast();
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 2; }));
}

TEST_F(MainWindowTest, AboutBoxCreditsTheProject)
{
    ModalBoxWatcher boxes;
    action(*window, "actionAbout")->trigger();
    ASSERT_EQ(boxes.getBoxes().size(), 1u);
    const ModalBoxWatcher::Box& box = boxes.getBoxes().front();
    EXPECT_EQ(box.title, "About Krellix");
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.textFormat, Qt::RichText);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // Only the start, with version and credit, and the end, with the link text, are fixed; the
    // text between them is not checked.
    EXPECT_TRUE(box.text.startsWith(QString("Krellix v%1<br><br>Programmed by the Krellix developers<br>").arg(krellix::KRELLIX_VERSION)));
    EXPECT_TRUE(box.text.endsWith(">Krellix site</a>"));
}

TEST_F(MainWindowTest, RendersARunningGameForPeopleToLookAt)
{
    window->resize(1000, 760);
    window->openFile(DUEL);
    playFast();
    // Waits until iteration 12 is on screen, so robots have had time to spread out.
    ASSERT_TRUE(waitFor([&] { return showsIteration(*window, 12); }));
    action(*window, "actionPause")->trigger();
    QTest::qWait(50);
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Not a blank window: the field's cell colour is there.
    const QColor cell(179, 226, 214);
    // Samples every third pixel in each direction and stops at the first one in the field's cell
    // colour.
    bool sawCell = false;
    for (int y = 0; y < image.height() && !sawCell; y += 3)
        for (int x = 0; x < image.width() && !sawCell; x += 3)
            sawCell = image.pixelColor(x, y) == cell;
    EXPECT_TRUE(sawCell);
    const QString directory = QString(KRELLIX_BINARY_DIR) + "/artifacts";
    ASSERT_TRUE(QDir().mkpath(directory));
    EXPECT_TRUE(image.save(directory + "/main-window.png"));
}

// A large battle as a spectator first sees it: 10,000 robots on a 300 x 200
// map, the whole field in the window.
TEST_F(MainWindowTest, RendersALargeBattleAtFitToWindowForPeopleToLookAt)
{
    // The directory and its replay are deleted when the test ends; the writer lives in its own
    // block so the replay is finished before the window opens it.
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath("large.krx");
    const krellix::GameInitState init = krellix2d::test::initState(300, 200, {"Red", "Green", "Yellow", "Blue"});
    {
        krellix::ReplayWriter writer(path.toStdString(), krellix2d::test::replayMetadata(3));
        writer.writeInitState(init);
        std::mt19937 random(2);
        krellix::GameState frame;
        // Each robot stands on a random cell of a fixed-seed generator, with team id % 4, so the
        // four teams get 2,500 robots each.
        for (int id = 0; id < 10000; ++id)
            frame.robots.push_back(
                krellix2d::test::robot({id, id % 4, init.cells[random() % init.cells.size()], 1 + id % 10, 10, 0, 3}));
        // The first 40 bases belong to teams id % 4, the other 20 get owner -1; multiplying by 997
        // spreads their cells over the map.
        for (int id = 0; id < 60; ++id)
            frame.bases.push_back(
                krellix2d::test::base(id, id < 40 ? id % 4 : -1, init.cells[(id * 997) % init.cells.size()]));
        // The same frame is written three times, with iterations 0, 1 and 2.
        for (int turn = 0; turn < 3; ++turn) {
            frame.iteration = turn;
            writer.writeFrame(frame);
        }
        writer.finish();
    }
    window->resize(1280, 800);
    window->openFile(path);
    // Waits until the whole recording has been read, so the last frame exists.
    ASSERT_TRUE(waitFor([&] { return window->getRecording() && window->getRecording()->isFinished(); }));
    action(*window, "actionLast")->trigger();
    action(*window, "actionPause")->trigger();
    QTest::qWait(50);
    // A newly opened game is shown fitted to the window.
    EXPECT_TRUE(window->getGraphicsView()->isFittingScene());
    const QImage image = window->getGraphicsView()->viewport()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    std::map<QRgb, int> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++colours[image.pixel(x, y) | 0xff000000u];
    // The field's colour must cover over a quarter of the viewport, and each team colour more than
    // 2000 pixels.
    EXPECT_GT(colours[QColor(179, 226, 214).rgb()], image.width() * image.height() / 4) << "the field";
    for (const QColor& team : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::yellow), QColor(Qt::blue)})
        EXPECT_GT(colours[team.rgb()], 2000) << team.name().toStdString();
    const QString artifacts = QString(KRELLIX_BINARY_DIR) + "/artifacts";
    ASSERT_TRUE(QDir().mkpath(artifacts));
    EXPECT_TRUE(window->grab().toImage().save(artifacts + "/battle-300x200-fit.png"));
}

// Runs on a real X server (see CMakeLists.txt: under xvfb-run); shows the
// window as a person would see it and photographs the whole screen.
TEST_F(MainWindowTest, ShowsARunningGameOnARealDisplay)
{
    // Screen grabs need the X11 platform; any other platform skips the test.
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display, not " << QGuiApplication::platformName().toStdString();
    window->resize(1000, 760);
    window->move(0, 0);
    // Waits until the window is exposed, so the screen grab shows it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->openFile(DUEL);
    playFast();
    ASSERT_TRUE(waitFor([&] { return showsIteration(*window, 12); }));
    action(*window, "actionPause")->trigger();
    // A robot in the inspector, as a spectator following it would see it.
    krellix2d::Player* player = window->getPlayer();
    const krellix::GameState& shown = *player->getShownFrame();
    ASSERT_FALSE(shown.robots.empty());
    MyGraphicsView* view = window->getGraphicsView();
    // Clicks the first robot's cell, mapped from scene to viewport coordinates; the inspector must
    // then describe a robot.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->mapFromScene(window->getScene()->getCellPosition(shown.robots.front().coord)));
    EXPECT_TRUE(window->getInspector()->getStatus().startsWith("Robot "))
        << window->getInspector()->getStatus().toStdString();
    // Gives the display 200 ms to show the paint that followed the click.
    QTest::qWait(200);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(screen.isNull());
    int cellPixels = 0;
    // Samples every second pixel; over 1000 of them must be in the field's colour.
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2)
            cellPixels += screen.pixelColor(x, y) == QColor(179, 226, 214);
    EXPECT_GT(cellPixels, 1000);
    const QString directory = QString(KRELLIX_BINARY_DIR) + "/artifacts";
    ASSERT_TRUE(QDir().mkpath(directory));
    EXPECT_TRUE(screen.save(directory + "/main-window-xvfb.png"));

    // The screen shows the frame the title names as soon as the title names
    // it: stepping, with no event handled in between, puts on the display
    // what the view paints for that frame.
    QWidget* viewport = view->viewport();
    // The viewport's top-left corner in screen coordinates marks where to cut its region out of
    // the screen grab.
    const QPoint corner = viewport->mapToGlobal(QPoint(0, 0));
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        const int before = titleIteration(*window);
        // Steps Next, Next, Prev, Next, Next, Prev, so the shown frame changes on each step.
        action(*window, step % 3 == 2 ? "actionPrev" : "actionNext")->trigger();
        ASSERT_NE(titleIteration(*window), before);
        // The screen is grabbed right after the step with no event handled, and both images are
        // converted to one format so that pixels compare by colour; 99% of them must match.
        const QImage onScreen = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, corner.x(), corner.y(), viewport->width(), viewport->height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage painted = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(onScreen.size(), painted.size());
        int same = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                same += onScreen.pixel(x, y) == painted.pixel(x, y);
        EXPECT_GE(same, painted.width() * painted.height() * 99 / 100);
    }
}

} // namespace
