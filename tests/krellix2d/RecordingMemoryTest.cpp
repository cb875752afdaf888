// The recording's memory stays bounded however long a large battle runs:
// a thousand turns of 3,000 robots, recorded as the window records them
// (and played back meanwhile), must not grow the process by more than the
// cache of decoded frames and change; kept as objects, the same turns would
// take more than 350 MB.
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "krellix2d/StrengthPlot.h"
#include "support/Snapshots.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

namespace {

constexpr int TURNS = 1000;
constexpr int ROBOTS = 3000;
constexpr double BOUND_MB = 200;

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

TEST(RecordingMemory, ALongLargeBattleRecordedAndPlayedKeepsTheMemoryBounded)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine: resident sizes mean nothing here";
#endif
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const krellix::GameInitState init = krellix2d::test::initState(100, 60, {"A", "B"});
    krellix2d::Recording recording(directory.filePath("battle.krx"), krellix::ReplayMetadata());
    krellix2d::Player player(recording.getFrames());
    krellix2d::StrengthPlot plot;
    plot.setTeams({{0, "A", Qt::red}, {1, "B", Qt::green}});
    QObject::connect(&recording, &krellix2d::Recording::framesAdded,
                     [&](int count, const std::vector<std::int32_t>& counts) {
                         player.setFrameCount(count);
                         plot.addCounts(counts);
                     });
    const double before = residentMegabytes();

    // Robots that wander without meeting, as in a stalemate; the session's
    // worker thread is played by this one.
    std::thread battle([&] {
        std::mt19937 random(8);
        krellix::GameState frame;
        for (int id = 0; id < ROBOTS; ++id)
            frame.robots.push_back(
                krellix2d::test::robot({id, id % 2, init.cells[random() % init.cells.size()], 10, 10, 0, 5}));
        recording.gameStarted(init);
        for (int turn = 0; turn < TURNS; ++turn) {
            frame.iteration = turn;
            for (krellix::RobotState& robot : frame.robots) {
                robot.moving = random() % 2 == 0;
                if (robot.moving)
                    robot.coord = robot.coord.atDirection(1 + static_cast<int>(random() % 6));
                robot.transmitting = random() % 3 == 0;
            }
            recording.gameUpdated(frame);
        }
        recording.gameFinished();
    });
    // A spectator follows the battle as it comes in.
    double peak = before;
    int shown = 0;
    while (!recording.isFinished()) {
        QTest::qWait(20);
        if (player.getFrameCount() > 0)
            player.last();
        shown += player.getFrameCount() > 0;
        peak = std::max(peak, residentMegabytes());
    }
    battle.join();
    // And jumps about afterwards.
    for (int jump = 0; jump < 200; ++jump) {
        player.setCurrentFrame((jump * 7919) % TURNS);
        peak = std::max(peak, residentMegabytes());
    }

    EXPECT_EQ(player.getFrameCount(), TURNS);
    EXPECT_EQ(plot.getFrameCount(), TURNS);
    EXPECT_GT(shown, 10);
    EXPECT_EQ(player.getShownFrame()->robots.size(), static_cast<std::size_t>(ROBOTS));
    const double grown = peak - before;
    std::printf("Resident memory grew by %.0f MB recording and playing %d turns of %d robots (file %.0f MB)\n", grown,
                TURNS, ROBOTS, static_cast<double>(recording.getFrames()->getCompleteBytes()) / (1024.0 * 1024.0));
    EXPECT_LT(grown, BOUND_MB);
}

} // namespace
