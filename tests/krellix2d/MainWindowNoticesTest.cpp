// What the window tells a spectator: whether the battle is being computed,
// finished or stopped, who won and after how many turns, the error that
// stopped a run, and the turn limit that ends a stalemate.
#include "MainWindow.h"
#include "krellix/GameSession.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "krellix2d/SessionWrapper.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <memory>

using krellix2d::test::action;
using krellix2d::test::InputDialogAnswer;
using krellix2d::test::loaded;
using krellix2d::test::openWindow;
using krellix2d::test::waitFor;
using RunState = MainWindow::RunState;

namespace {

const QString DUEL = "tests/krellix2d/data/duel.txt";
const QString ENDLESS = "tests/krellix2d/data/endless.txt";

// SetUp turns the fps slider to 100 for every test, before any game is opened.
class MainWindowNoticesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openWindow(window, QSize(1000, 760)));
        window->getFpsSlider()->setValue(100);
    }

    bool runEnds()
    {
        // None, Loading and Computing all count as not ended, so the wait returns only on a final
        // state such as Won, Stopped, TurnLimit or Failed; callers ASSERT on its result.
        return waitFor([&] {
            const RunState state = window->getRunState();
            return state != RunState::Loading && state != RunState::Computing && state != RunState::None;
        });
    }

    QString runStateText() const { return window->getRunStateLabel()->text(); }

    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowNoticesTest, AWinnerIsNamedWithTheTurnsItTook)
{
    // With this seed Blue wins after 26 turns (krellix-run gives the same).
    window->openFile(DUEL, 5);
    // openFile returns while the file is still loading; Computing follows only once loaded reports
    // the load done.
    EXPECT_EQ(window->getRunState(), RunState::Loading);
    ASSERT_TRUE(loaded(*window));
    EXPECT_EQ(window->getRunState(), RunState::Computing);
    EXPECT_TRUE(window->getRunStateLabel()->isVisible());
    EXPECT_TRUE(runStateText().startsWith("Computing: turn ")) << runStateText().toStdString();
    // No notice is shown while the battle is computed; the run state label alone reports progress.
    EXPECT_FALSE(window->getNoticeLabel()->isVisible());
    ASSERT_TRUE(runEnds());

    EXPECT_EQ(window->getRunState(), RunState::Won);
    EXPECT_EQ(window->getNotices(), QStringList{"Winner: Blue after 26 turns"});
    EXPECT_TRUE(window->getNoticeLabel()->isVisible());
    EXPECT_EQ(window->getNoticeLabel()->text(), "Winner: Blue after 26 turns");
    EXPECT_EQ(runStateText(), "Finished after 26 turns");
    // 27 frames for 26 turns: frame 0 is the start, before any turn.
    EXPECT_EQ(window->getPlayer()->getFrameCount(), 27);

    // What a person sees once the battle has been played to its end.
    action(*window, "actionLast")->trigger();
    QTest::qWait(50);
    const QImage image = window->grab().toImage();
    const QString directory = QString(KRELLIX_BINARY_DIR) + "/artifacts";
    ASSERT_TRUE(QDir().mkpath(directory));
    EXPECT_TRUE(image.save(directory + "/winner-notice.png"));

    // The next game starts without the notice.
    window->openFile(ENDLESS);
    EXPECT_TRUE(window->getNotices().isEmpty());
    EXPECT_FALSE(window->getNoticeLabel()->isVisible());
    ASSERT_TRUE(loaded(*window));
    EXPECT_EQ(window->getRunState(), RunState::Computing);
}

TEST_F(MainWindowNoticesTest, AStopIsShownButNeedsNoNotice)
{
    window->openFile(ENDLESS);
    ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() > 5; }));
    action(*window, "actionStop")->trigger();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(window->getRunState(), RunState::Stopped);
    // Turns are the frames minus the starting frame, the same count the label reports.
    const int turns = window->getPlayer()->getFrameCount() - 1;
    EXPECT_EQ(runStateText(), QString("Stopped after %1 turns").arg(turns));
    EXPECT_TRUE(window->getNotices().isEmpty());
}

TEST_F(MainWindowNoticesTest, TheTurnLimitEndsAStalemateAndIsRemembered)
{
    EXPECT_EQ(window->getTurnLimit(), MainWindow::DEFAULT_TURN_LIMIT);
    {
        // The answer object lives only in this block, so it answers this one dialog and records
        // whether it was asked and what text it offered.
        InputDialogAnswer answer("30");
        action(*window, "actionTurnLimit")->trigger();
        EXPECT_TRUE(answer.asked);
        EXPECT_EQ(answer.offered, "100000");
    }
    EXPECT_EQ(window->getTurnLimit(), 30);
    // A default-constructed QSettings reads back the stored value, the same place a later window
    // reads it from.
    EXPECT_EQ(QSettings().value("turn_limit").toInt(), 30);

    // Teams without bases: nobody can ever win.
    window->openFile(ENDLESS);
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(window->getRunState(), RunState::TurnLimit);
    EXPECT_EQ(window->getNotices(), QStringList{"No winner after 30 turns (turn limit reached)"});
    EXPECT_EQ(runStateText(), "Turn limit reached after 30 turns");
    // 31 frames: the start plus the 30 turns the limit allows.
    EXPECT_EQ(window->getPlayer()->getFrameCount(), 31);

    // Another window (the next run of the viewer) has the same limit.
    window.reset();
    MainWindow next;
    EXPECT_EQ(next.getTurnLimit(), 30);
    // Cancelling the dialog keeps it; 0 means no limit.
    {
        // A null QString answers like a cancel, which leaves the limit unchanged.
        InputDialogAnswer cancel{QString()};
        action(next, "actionTurnLimit")->trigger();
        EXPECT_TRUE(cancel.asked);
    }
    EXPECT_EQ(next.getTurnLimit(), 30);
    next.setTurnLimit(0);
    EXPECT_EQ(next.getTurnLimit(), 0);
}

TEST_F(MainWindowNoticesTest, ALimitSetDuringABattleStopsItAtTheNextTurn)
{
    // No limit, so the endless game keeps computing past 50 frames.
    window->setTurnLimit(0);
    window->openFile(ENDLESS);
    ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() > 50; }));
    EXPECT_EQ(window->getRunState(), RunState::Computing);
    // 20 is below the turns already played; the run stops at its next turn and the notice reports
    // the actual count, above 50, not 20.
    window->setTurnLimit(20);
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(window->getRunState(), RunState::TurnLimit);
    const int turns = window->getPlayer()->getFrameCount() - 1;
    EXPECT_GT(turns, 50);
    EXPECT_EQ(window->getNotices(), QStringList{QString("No winner after %1 turns (turn limit reached)").arg(turns)});
}

// The run's error as the session reports it: here the disk filling up under
// the recording of a stalemate.
TEST_F(MainWindowNoticesTest, ARunThatEndsOnAnErrorShowsTheErrorText)
{
    window->setTurnLimit(0);
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of
    // killing the test process; the old handler is kept for restoring.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    // Only the soft limit drops, to 16 * 1024 = 16384 bytes; the hard limit stays, so the old
    // value can be set again.
    limit.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    window->openFile(ENDLESS);
    // The result is stored first, so the limit and the handler are restored before ASSERT_TRUE can
    // end the test.
    const bool ended = runEnds();
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(ended);

    EXPECT_EQ(window->getRunState(), RunState::Failed);
    const QString path = window->getRecording()->getPath();
    ASSERT_EQ(window->getNotices().size(), 1);
    // Group 1 is the turn count and group 2 the error text after the colon.
    const QRegularExpressionMatch notice =
        QRegularExpression("^Stopped on an error after (\\d+) turns: (.*)$").match(window->getNotices().front());
    ASSERT_TRUE(notice.hasMatch()) << window->getNotices().front().toStdString();
    EXPECT_EQ(notice.captured(2), "Failed to write replay file " + path);
    const int turns = notice.captured(1).toInt();
    EXPECT_GT(turns, 10);
    // The run may report more turns than the player holds frames, but not fewer.
    EXPECT_GE(turns, window->getPlayer()->getFrameCount() - 1);
    EXPECT_EQ(window->getNoticeLabel()->text(), window->getNotices().front());
    EXPECT_EQ(runStateText(), QString("Stopped on an error after %1 turns").arg(turns));
    // What was recorded before the error stays playable.
    const int last = window->getPlayer()->getFrameCount() - 1;
    // The frames recorded before the error can still be reached with the frame slider.
    window->getFrameSlider()->setValue(last);
    EXPECT_EQ(krellix2d::test::titleIteration(*window), last);
}

} // namespace
