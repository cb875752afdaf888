// How long the window stops answering while a spectator works with a long
// battle: a timer that should run every 5 ms notes the longest gap in the
// event loop while each action runs and its long work goes on elsewhere.
// Prints the figures; the goal is at most 100 ms for every action. With
// each gap it notes the CPU time the GUI thread spent in it: on a busy
// machine a gap can be mostly time the thread waited for a processor.
#include "MainWindow.h"
#include "krellix/ReplayWriter.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "support/ModalBoxWatcher.h"
#include "support/Replays.h"
#include "support/Snapshots.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using krellix2d::test::action;
using krellix2d::test::ModalBoxWatcher;
using krellix2d::test::openWindow;
using krellix2d::test::waitFor;

namespace {

constexpr int TURNS = 20000;
constexpr int ROBOTS = 150;
// Far above the goal, far below the seconds the window froze for when it
// kept every frame in memory; a loaded machine or a sanitizer build stays
// well within it.
constexpr qint64 BOUND_MS = 800;

// CPU time of the calling thread, in milliseconds.
double threadMilliseconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1000 + static_cast<double>(time.tv_nsec) / 1e6;
}

class StallMeter : public QObject {
public:
    StallMeter()
    {
        clock.start();
        ticker.setInterval(5);
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [this] {
            const qint64 now = clock.elapsed();
            const double busy = threadMilliseconds();
            if (now - last > longest) {
                longest = now - last;
                longestBusy = busy - lastBusy;
            }
            last = now;
            lastBusy = busy;
        });
        ticker.start();
    }

    void restart()
    {
        last = clock.elapsed();
        lastBusy = threadMilliseconds();
        longest = 0;
        longestBusy = 0;
    }
    qint64 getLongest() const { return longest; }
    // The GUI thread's CPU time within the longest gap.
    double getLongestBusy() const { return longestBusy; }

private:
    QElapsedTimer clock;
    QTimer ticker;
    qint64 last = 0;
    double lastBusy = 0;
    qint64 longest = 0;
    double longestBusy = 0;
};

// A battle of TURNS turns: ROBOTS robots of two teams wander a 60 x 40 map,
// shoot and lose hit points.
void writeLongReplay(const std::string& path)
{
    const krellix::GameInitState init = krellix2d::test::initState(60, 40, {"Red", "Blue"});
    krellix::ReplayWriter writer(path, krellix2d::test::replayMetadata(9));
    writer.writeInitState(init);
    std::mt19937 random(3);
    krellix::GameState frame;
    for (int id = 0; id < ROBOTS; ++id)
        frame.robots.push_back(
            krellix2d::test::robot({id, id % 2, init.cells[random() % init.cells.size()], 10, 10, 0, 3}));
    for (int turn = 0; turn < TURNS; ++turn) {
        frame.iteration = turn;
        for (krellix::RobotState& robot : frame.robots) {
            robot.moving = random() % 3 == 0;
            robot.shooting = !robot.moving && random() % 4 == 0;
            robot.shootCoord = robot.coord.atDirection(1 + static_cast<int>(random() % 6));
            if (robot.moving)
                robot.coord = robot.coord.atDirection(1 + static_cast<int>(random() % 6));
            robot.hitpoints = 1 + (robot.hitpoints + static_cast<int>(random() % 3)) % 10;
            robot.cooldown = robot.shooting ? 3 : std::max(0, robot.cooldown - 1);
        }
        writer.writeFrame(frame);
    }
    writer.finish();
}

class MainWindowResponsivenessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        ASSERT_NO_FATAL_FAILURE(openWindow(window, QSize(1000, 760)));
    }

    // Runs the action from the event loop and waits until it and the work
    // it started are done; returns the longest stall meanwhile.
    qint64 measure(const char* name, const std::function<void()>& act, const std::function<bool()>& done)
    {
        bool acted = false;
        meter.restart();
        QTimer::singleShot(0, window.get(), [&] {
            act();
            acted = true;
        });
        const bool finished = QTest::qWaitFor([&] { return acted && done(); }, 120000);
        QTest::qWait(20);
        EXPECT_TRUE(finished) << name;
        const qint64 longest = meter.getLongest();
        std::printf("Longest stall of the window: %5lld ms (GUI thread busy %5.1f ms of it)  %s\n",
                    static_cast<long long>(longest), meter.getLongestBusy(), name);
        std::fflush(stdout);
        worst = std::max(worst, longest);
        return longest;
    }

    bool recordingRead() const { return window->getRecording() && window->getRecording()->isFinished(); }

    QTemporaryDir directory;
    std::unique_ptr<MainWindow> window;
    StallMeter meter;
    qint64 worst = 0;
};

TEST_F(MainWindowResponsivenessTest, NoActionOnABattleOf20000TurnsStopsTheWindowForLong)
{
#if defined(__SANITIZE_ADDRESS__)
    // The other suites take these paths under the sanitizers with less data.
    GTEST_SKIP() << "times under the address sanitizer say nothing about the window, and take many minutes";
#endif
    ModalBoxWatcher boxes;
    const QString replay = directory.filePath("long.krx");
    writeLongReplay(replay.toStdString());
    window->getFpsSlider()->setValue(100);

    // A long replay, read while it is played.
    EXPECT_LT(measure(
                  "Open a replay of 20,000 turns", [&] { window->openFile(replay); }, [&] { return recordingRead(); }),
              BOUND_MS);
    ASSERT_EQ(window->getPlayer()->getFrameCount(), TURNS);
    std::mt19937 random(1);
    int jumps = 0;
    EXPECT_LT(measure(
                  "Jump to 100 turns anywhere in it",
                  [&] {
                      for (int jump = 0; jump < 100; ++jump)
                          QTimer::singleShot(jump * 5, window.get(), [&] {
                              window->getFrameSlider()->setValue(static_cast<int>(random() % TURNS));
                              ++jumps;
                          });
                  },
                  [&] { return jumps == 100; }),
              BOUND_MS);
    const QString saved = directory.filePath("saved.krx");
    EXPECT_LT(measure(
                  "Save replay", [&] { window->saveReplay(saved); }, [&] { return !window->isSavingReplay(); }),
              BOUND_MS);
    EXPECT_LT(measure(
                  "Restart the replay", [&] { action(*window, "actionRestart")->trigger(); },
                  [&] { return recordingRead(); }),
              BOUND_MS);

    // A live battle that runs into the turn limit after 20,000 turns.
    window->setTurnLimit(TURNS);
    EXPECT_LT(measure(
                  "Open a game and compute 20,000 turns", [&] { window->openFile("tests/krellix2d/data/endless.txt"); },
                  [&] { return window->getRunState() == MainWindow::RunState::TurnLimit; }),
              BOUND_MS);
    EXPECT_EQ(window->getPlayer()->getFrameCount(), TURNS + 1);
    EXPECT_LT(
        measure(
            "Save replay of the game", [&] { window->saveReplay(saved); }, [&] { return !window->isSavingReplay(); }),
        BOUND_MS);
    EXPECT_LT(measure(
                  "Restart the game", [&] { action(*window, "actionRestart")->trigger(); },
                  [&] { return window->getPlayer()->getFrameCount() > 1000; }),
              BOUND_MS);
    EXPECT_LT(measure(
                  "Stop", [&] { action(*window, "actionStop")->trigger(); },
                  [&] { return window->getRunState() == MainWindow::RunState::Stopped; }),
              BOUND_MS);
    EXPECT_LT(measure(
                  "Open another game", [&] { window->openFile("tests/krellix2d/data/duel.txt"); },
                  [&] { return window->getPlayer()->getFrameCount() > 5; }),
              BOUND_MS);
    std::printf("Longest stall of the window over all actions: %lld ms\n", static_cast<long long>(worst));
    EXPECT_TRUE(boxes.getBoxes().empty());
}

} // namespace
