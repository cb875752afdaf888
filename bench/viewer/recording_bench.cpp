// The viewer's memory over a long stalemate: a real game of about 3,000
// robots is played by a session and recorded as the window records it,
// with a spectator following the battle, for 100,000 turns (or as many as
// KRELLIX_BENCH_TURNS says). Reports the process's peak resident memory
// (goal: under 1 GB), what the same turns would take as objects in memory,
// the recording's size on disk and the time to jump to any recorded turn
// (goal: at most 20 ms). Takes a good quarter of an hour.
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "krellix2d/SessionWrapper.h"
#include "krellix2d/StrengthPlot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>

namespace {

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double threadMilliseconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1000 + static_cast<double>(time.tv_nsec) / 1e6;
}

int turnsToPlay()
{
    const char* turns = std::getenv("KRELLIX_BENCH_TURNS");
    return turns ? std::max(1, std::atoi(turns)) : 100000;
}

void BM_RecordALongStalemate(benchmark::State& state)
{
    const int turns = turnsToPlay();
    for (auto _ : state) {
        QTemporaryDir directory;
        krellix::GameSession session(0);
        session.setLog(nullptr);
        session.setPlacementSeed(2); // no team wins within the 100,000 turns
        session.setTurnLimit(turns);
        session.load(KRELLIX_SOURCE_DIR "/bench/viewer/stalemate.txt");
        krellix2d::Recording recording(directory.filePath("stalemate.krx"), krellix::ReplayMetadata());
        krellix2d::Player player(recording.getFrames());
        krellix2d::StrengthPlot plot;
        plot.setTeams({{0, "A", Qt::red}, {1, "B", Qt::green}});
        double objectBytes = 0;
        QObject::connect(
            &recording, &krellix2d::Recording::framesAdded, [&](int count, const std::vector<std::int32_t>& counts) {
                player.setFrameCount(count);
                plot.addCounts(counts);
                for (std::size_t row = 0; row < counts.size(); row += 4)
                    objectBytes += (counts[row] + counts[row + 1]) * double(sizeof(krellix::RobotState)) +
                                   (counts[row + 2] + counts[row + 3]) * double(sizeof(krellix::BaseState)) +
                                   double(sizeof(krellix::GameState));
            });
        session.addListener(&recording);
        const double before = residentMegabytes();
        double peak = before;
        QElapsedTimer clock;
        clock.start();
        session.start();
        // The spectator follows the battle at 25 frames per second.
        while (!recording.isFinished()) {
            QCoreApplication::processEvents();
            QThread::msleep(40);
            if (player.getFrameCount() > 0)
                player.last();
            peak = std::max(peak, residentMegabytes());
        }
        session.stop();
        const double playSeconds = clock.elapsed() / 1000.0;

        const krellix::GameResult result = session.getResult();

        // Then jumps about the whole recording: wall time, and the thread's
        // CPU time, which a busy machine does not inflate.
        std::mt19937 random(5);
        double longestJump = 0;
        double jumpTotal = 0;
        double longestJumpCpu = 0;
        double jumpCpuTotal = 0;
        const int jumps = 500;
        for (int jump = 0; jump < jumps; ++jump) {
            QElapsedTimer jumpClock;
            jumpClock.start();
            const double cpuBefore = threadMilliseconds();
            player.setCurrentFrame(static_cast<int>(random() % static_cast<unsigned>(player.getFrameCount())));
            const double cpu = threadMilliseconds() - cpuBefore;
            const double ms = jumpClock.nsecsElapsed() / 1e6;
            longestJump = std::max(longestJump, ms);
            jumpTotal += ms;
            longestJumpCpu = std::max(longestJumpCpu, cpu);
            jumpCpuTotal += cpu;
        }
        peak = std::max(peak, residentMegabytes());

        const std::size_t robots = player.getShownFrame()->robots.size();
        const double fileMegabytes = static_cast<double>(recording.getFrames()->getCompleteBytes()) / (1024.0 * 1024.0);
        const std::string ending = result.turnLimitReached ? std::string("turn limit reached")
                                   : result.hasWinner()    ? "won by " + result.winnerName
                                                           : "ended: " + result.error;
        std::printf("%d turns in %.0f s (%s); %zu robots in the last frame shown\n", player.getFrameCount() - 1,
                    playSeconds, ending.c_str(), robots);
        std::printf("resident memory: %.0f MB before, %.0f MB at the peak; as objects the turns would take %.0f MB\n",
                    before, peak, objectBytes / (1024.0 * 1024.0));
        std::printf("recording on disk: %.0f MB; jump to a turn: %.2f ms on average, %.2f ms at most (%d jumps); "
                    "CPU time %.2f ms on average, %.2f ms at most\n",
                    fileMegabytes, jumpTotal / jumps, longestJump, jumps, jumpCpuTotal / jumps, longestJumpCpu);
        state.counters["peak_MB"] = peak;
        state.counters["objects_MB"] = objectBytes / (1024.0 * 1024.0);
        state.counters["disk_MB"] = fileMegabytes;
        state.counters["jump_max_ms"] = longestJump;
        state.counters["jump_mean_ms"] = jumpTotal / jumps;
        state.counters["jump_cpu_max_ms"] = longestJumpCpu;
    }
}
BENCHMARK(BM_RecordALongStalemate)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
