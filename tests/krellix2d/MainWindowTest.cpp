#include "MainWindow.h"
#include "MyGraphicsView.h"
#include "krellix/GameSession.h"
#include "krellix2d/Player.h"
#include "krellix2d/Scene.h"
#include "krellix2d/SessionWrapper.h"
#include "support/ModalBoxWatcher.h"

#include <QAction>
#include <QDir>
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
#include <QTest>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using krellix2d::test::ModalBoxWatcher;

namespace {

const QString DUEL = "tests/krellix2d/data/duel.txt";
const QString ENDLESS = "tests/krellix2d/data/endless.txt";
const QString BROKEN = "tests/krellix2d/data/broken.txt";
const QString FOREVER = "tests/krellix2d/data/forever.txt";

QAction* action(MainWindow& window, const char* name)
{
    auto* found = window.findChild<QAction*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The iteration in a title like "Krellix v2.0.3: iteration 5 of 9", or -1.
int titleIteration(const MainWindow& window)
{
    const QRegularExpressionMatch match =
        QRegularExpression("^Krellix v2\\.0\\.3: iteration (\\d+) of (\\d+)$").match(window.windowTitle());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The title shows iteration n or later, or the game ended sooner and its last frame is shown.
bool showsIteration(const MainWindow& window, int n)
{
    const int shown = titleIteration(window);
    if (shown >= n)
        return true;
    const krellix2d::SessionWrapper* wrapper = window.getSessionWrapper();
    return wrapper && wrapper->getSession()->isFinished() && shown >= 0 &&
           shown == window.getPlayer()->getFrameCount() - 1;
}

bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20000);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Never the user's own settings, nor those of a suite running beside this one.
        ASSERT_TRUE(QSettings().fileName().startsWith(QDir::tempPath())) << QSettings().fileName().toStdString();
        QSettings().clear();
        window = std::make_unique<MainWindow>();
        window->show();
    }

    // Plays fast so that frames follow each other within a test's patience.
    void playFast() { emit window->getFpsSlider()->sliderMoved(100); }

    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, FormHasItsMenusActionsAndToolBar)
{
    EXPECT_EQ(window->objectName(), "MainWindow");
    EXPECT_EQ(window->windowTitle(), "Krellix v2.0.3");
    EXPECT_EQ(window->size(), QSize(800, 600));
    EXPECT_FALSE(window->menuBar()->isNativeMenuBar());

    const struct {
        const char* name;
        const char* text;
        const char* shortcut;
        const char* menu;
    } actions[] = {
        {"actionOpen", "Open...", "Ctrl+O", "menuFile"},   {"actionRestart", "Restart", "Ctrl+R", "menuFile"},
        {"actionStop", "Stop", "Ctrl+Q", "menuFile"},      {"actionExit", "Exit", "Ctrl+X", "menuFile"},
        {"actionPlay", "Play", "Return", "menuPlayer"},    {"actionPause", "Pause", "Space", "menuPlayer"},
        {"actionNext", "Next", "Right", "menuPlayer"},     {"actionPrev", "Prev", "Left", "menuPlayer"},
        {"actionAbout", "About...", "Ctrl+A", "menuHelp"},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        QAction* found = action(*window, a.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), a.text);
        EXPECT_EQ(found->shortcut(), QKeySequence(a.shortcut));
        auto* menu = window->findChild<QMenu*>(a.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->actions().contains(found));
    }

    QList<QString> menuTitles;
    for (QAction* menuAction : window->menuBar()->actions())
        menuTitles << menuAction->text();
    EXPECT_EQ(menuTitles, (QList<QString>{"Game", "Viewer", "Help"}));
    const QList<QAction*> gameMenu = window->findChild<QMenu*>("menuFile")->actions();
    ASSERT_EQ(gameMenu.size(), 5);
    EXPECT_TRUE(gameMenu[3]->isSeparator());
    EXPECT_EQ(gameMenu[4], action(*window, "actionExit"));

    auto* toolBar = window->findChild<QToolBar*>("toolBar");
    ASSERT_NE(toolBar, nullptr);
    const QList<QAction*> tools = toolBar->actions();
    ASSERT_EQ(tools.size(), 7);
    EXPECT_EQ(tools[0], action(*window, "actionPlay"));
    EXPECT_EQ(tools[3], action(*window, "actionPrev"));
    EXPECT_EQ(toolBar->widgetForAction(tools[4]), window->getFrameSlider());
    auto* fpsLabel = qobject_cast<QLabel*>(toolBar->widgetForAction(tools[5]));
    ASSERT_NE(fpsLabel, nullptr);
    EXPECT_EQ(fpsLabel->text(), "FPS:");
    EXPECT_EQ(toolBar->widgetForAction(tools[6]), window->getFpsSlider());

    QSlider* fps = window->getFpsSlider();
    EXPECT_EQ(fps->minimum(), 1);
    EXPECT_EQ(fps->maximum(), 100);
    EXPECT_EQ(fps->value(), 1);
    EXPECT_EQ(fps->maximumWidth(), 100);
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

TEST_F(MainWindowTest, CommandsBeforeAnyGameDoNothing)
{
    for (const char* name : {"actionPlay", "actionPause", "actionNext", "actionPrev", "actionStop", "actionRestart"})
        action(*window, name)->trigger();
    emit window->getFrameSlider()->sliderMoved(3);
    EXPECT_EQ(window->windowTitle(), "Krellix v2.0.3");
    EXPECT_EQ(window->getPlayer(), nullptr);
    EXPECT_EQ(window->getSessionWrapper(), nullptr);
    EXPECT_FALSE(QSettings().contains("last_open_dir"));
}

TEST_F(MainWindowTest, PlaysASampleGameThenStopsAndRestarts)
{
    window->openFile(DUEL);
    // Opened, but no snapshot has arrived yet: the empty frame is shown.
    EXPECT_EQ(window->windowTitle(), "Krellix v2.0.3: iteration 0 of 0");
    EXPECT_EQ(window->getFrameSlider()->maximum(), -1);
    EXPECT_EQ(window->getStatusLabel()->text(), "<table><tr></tr></table>");
    EXPECT_EQ(QSettings().value("last_open_dir").toString(), QDir::current().absoluteFilePath(DUEL));
    EXPECT_EQ(window->getGamePath(), DUEL);

    playFast();
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 3; })) << window->windowTitle().toStdString();
    krellix2d::Scene* scene = window->getScene();
    EXPECT_EQ(scene->getTeamIds(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(scene->getGameField()->getCells().size(), 12u * 8u);
    const QString table = window->getStatusLabel()->text();
    EXPECT_TRUE(
        QRegularExpression("^<table><tr>"
                           "<td style=\"background-color: #ff0000; padding: 3\">Red : robots: \\d+, bases: \\d</td>"
                           "<td style=\"background-color: #00ff00; padding: 3\">Blue : robots: \\d+, bases: \\d</td>"
                           "</tr></table>$")
            .match(table)
            .hasMatch())
        << table.toStdString();
    EXPECT_EQ(window->getFrameSlider()->value(), titleIteration(*window));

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
    emit window->getFrameSlider()->sliderMoved(1);
    EXPECT_EQ(window->windowTitle(), QString("Krellix v2.0.3: iteration 1 of %1").arg(recorded));
    EXPECT_EQ(window->getFrameSlider()->value(), 1);
    EXPECT_EQ(window->getFrameSlider()->maximum(), recorded - 1);
    action(*window, "actionNext")->trigger();
    EXPECT_EQ(titleIteration(*window), 2);
    action(*window, "actionPrev")->trigger();
    action(*window, "actionPrev")->trigger();
    action(*window, "actionPrev")->trigger();
    EXPECT_EQ(titleIteration(*window), 0);
    emit window->getFrameSlider()->sliderMoved(recorded + 50);
    EXPECT_EQ(titleIteration(*window), recorded - 1);

    const std::int32_t oldSessionId = session->getId();
    action(*window, "actionRestart")->trigger();
    EXPECT_EQ(window->windowTitle(), "Krellix v2.0.3: iteration 0 of 0");
    EXPECT_EQ(window->getSessionWrapper()->getSession()->getId(), oldSessionId + 1);
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 2; }));
}

// Answers the next file dialog: chooses the file, or cancels with an empty path.
class FileDialogAnswer : public QObject {
public:
    explicit FileDialogAnswer(const QString& choice) : choice(choice)
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer.stop();
            caption = dialog->windowTitle();
            filters = dialog->nameFilters();
            directory = dialog->directory().absolutePath();
            selected = dialog->selectedFiles();
            if (this->choice.isEmpty()) {
                dialog->reject();
            } else {
                // Typed, as a user would: a file chosen with selectFile is not
                // always taken by a second dialog in the same process.
                auto* fileName = dialog->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(fileName, nullptr);
                fileName->setText(this->choice);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        timer.start();
    }
    QString choice;
    QTimer timer;
    QString caption;
    QStringList filters;
    QString directory;
    QStringList selected;
};

TEST_F(MainWindowTest, OpenDialogStartsAtTheLastFileAndCancellingChangesNothing)
{
    {
        FileDialogAnswer cancel("");
        action(*window, "actionOpen")->trigger();
        EXPECT_EQ(cancel.caption, "Open game file");
        EXPECT_EQ(cancel.filters, (QStringList{"Text files (*.txt)", "All files (*.*)"}));
    }
    EXPECT_EQ(window->getPlayer(), nullptr);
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
        EXPECT_EQ(cancel.directory, QFileInfo(duel).absolutePath());
        EXPECT_EQ(cancel.selected.value(0), duel);
    }
    EXPECT_EQ(window->getSessionWrapper()->getSession()->getId(), sessionId);
}

TEST_F(MainWindowTest, UnloadableFileShowsTheErrorAndLeavesTheWindowUsable)
{
    window->openFile(DUEL);
    playFast();
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 1; }));
    action(*window, "actionPause")->trigger();
    QTest::qWait(20);
    const QString titleBefore = window->windowTitle();
    const QString tableBefore = window->getStatusLabel()->text();

    ModalBoxWatcher boxes;
    window->openFile(BROKEN);
    ASSERT_EQ(boxes.getBoxes().size(), 1u);
    const ModalBoxWatcher::Box& box = boxes.getBoxes().front();
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "Invalid or unknown tag: Team");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.parent, window.get());
    EXPECT_EQ(window->windowTitle(), titleBefore);
    EXPECT_EQ(window->getStatusLabel()->text(), tableBefore);
    EXPECT_EQ(window->getGamePath(), BROKEN);
    EXPECT_EQ(QSettings().value("last_open_dir").toString(), QDir::current().absoluteFilePath(BROKEN));
    EXPECT_EQ(window->getPlayer()->getFrameCount(), 0);
    EXPECT_FALSE(window->getPlayer()->isPlaying());

    // Restart tries the same file again.
    action(*window, "actionRestart")->trigger();
    ASSERT_EQ(boxes.getBoxes().size(), 2u);
    EXPECT_EQ(boxes.getBoxes().back().text, "Invalid or unknown tag: Team");

    window->openFile("tests/krellix2d/data/missing.txt");
    ASSERT_EQ(boxes.getBoxes().size(), 3u);
    EXPECT_EQ(boxes.getBoxes().back().text, "Failed to open game file tests/krellix2d/data/missing.txt");

    window->openFile(DUEL);
    playFast();
    ASSERT_TRUE(waitFor([&] { return titleIteration(*window) >= 2; }));
    EXPECT_EQ(boxes.getBoxes().size(), 3u);
}

TEST_F(MainWindowTest, SnapshotsOfThePreviousGameNeverReachTheNextOne)
{
    window->openFile(ENDLESS);
    // Let the endless game queue plenty of snapshots that nobody has read yet.
    QThread::msleep(100);
    window->openFile(DUEL);
    krellix2d::Player* player = window->getPlayer();
    ASSERT_TRUE(waitFor([&] { return player->getFrameCount() >= 5; }));
    action(*window, "actionStop")->trigger();
    action(*window, "actionPause")->trigger();
    QTest::qWait(20);

    std::vector<krellix::GameState> frames;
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
    ASSERT_TRUE(waitFor([&] { return window->getScene() && !window->getScene()->getTeamIds().empty(); }));
    // The first turn builds a robot whose program never returns.
    QTest::qWait(100);
    EXPECT_TRUE(window->getSessionWrapper()->getSession()->isRunning());
    const auto before = std::chrono::steady_clock::now();
    window.reset();
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(MainWindowTest, OpeningAnotherGameWhileAScriptLoopsForeverDoesNotHang)
{
    window->openFile(FOREVER);
    QTest::qWait(100);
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
    EXPECT_TRUE(box.text.startsWith("Krellix v2.0.3<br><br>Programmed by the Krellix developers<br>"));
    EXPECT_TRUE(box.text.endsWith(">Krellix site</a>"));
}

TEST_F(MainWindowTest, RendersARunningGameForPeopleToLookAt)
{
    window->resize(1000, 760);
    window->openFile(DUEL);
    playFast();
    ASSERT_TRUE(waitFor([&] { return showsIteration(*window, 12); }));
    action(*window, "actionPause")->trigger();
    QTest::qWait(50);
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Not a blank window: the field's cell colour is there.
    const QColor cell(179, 226, 214);
    bool sawCell = false;
    for (int y = 0; y < image.height() && !sawCell; y += 3)
        for (int x = 0; x < image.width() && !sawCell; x += 3)
            sawCell = image.pixelColor(x, y) == cell;
    EXPECT_TRUE(sawCell);
    const QString directory = QString(KRELLIX_BINARY_DIR) + "/artifacts";
    ASSERT_TRUE(QDir().mkpath(directory));
    EXPECT_TRUE(image.save(directory + "/main-window.png"));
}

// Runs on a real X server (see CMakeLists.txt: under xvfb-run); shows the
// window as a person would see it and photographs the whole screen.
TEST_F(MainWindowTest, ShowsARunningGameOnARealDisplay)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display, not " << QGuiApplication::platformName().toStdString();
    window->resize(1000, 760);
    window->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->openFile(DUEL);
    playFast();
    ASSERT_TRUE(waitFor([&] { return showsIteration(*window, 12); }));
    action(*window, "actionPause")->trigger();
    QTest::qWait(200);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(screen.isNull());
    int cellPixels = 0;
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2)
            cellPixels += screen.pixelColor(x, y) == QColor(179, 226, 214);
    EXPECT_GT(cellPixels, 1000);
    const QString directory = QString(KRELLIX_BINARY_DIR) + "/artifacts";
    ASSERT_TRUE(QDir().mkpath(directory));
    EXPECT_TRUE(screen.save(directory + "/main-window-xvfb.png"));
}

} // namespace
