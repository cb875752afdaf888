// The viewer's memory over a long battle, recorded as the window records it
// (to disk, with the strength plot's counts) while a spectator follows it at
// 25 frames per second, then jumps about the whole recording. Reports the
// process's peak resident memory (goal: under 1 GB after 100,000 turns of a
// 3,000-robot stalemate), what the same turns would take as objects in
// memory, the recording's size on disk and the time to jump to any recorded
// turn (goal: at most 20 ms), in wall time and in the CPU time a busy
// machine does not inflate.
//
// Two battles: a stalemate of 3,000 robots that wander and never fight, for
// 100,000 turns (KRELLIX_BENCH_TURNS sets another number; a few minutes),
// and the real game of bench/viewer/stalemate.txt played by a session until
// a team wins or the turn limit (with seed 2: won after about 28,600 turns;
// about ten minutes on an idle machine).
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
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
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace {

constexpr int STALEMATE_ROBOTS = 3000;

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

// Records what a producer hands over, follows it, jumps about it, and reports.
// The producer runs on a thread of its own and returns how the battle ended.
void spectate(benchmark::State& state, const std::function<std::string(krellix2d::Recording&)>& produce)
{
    QTemporaryDir directory;
    krellix2d::Recording recording(directory.filePath("battle.krx"), krellix::ReplayMetadata());
    krellix2d::Player player(recording.getFrames());
    krellix2d::StrengthPlot plot;
    plot.setTeams({{0, "A", Qt::red}, {1, "B", Qt::green}});
    double objectBytes = 0;
    QObject::connect(&recording, &krellix2d::Recording::framesAdded,
                     [&](int count, const std::vector<std::int32_t>& counts) {
                         player.setFrameCount(count);
                         plot.addCounts(counts);
                         for (std::size_t row = 0; row + 3 < counts.size(); row += 4)
                             objectBytes += (counts[row] + counts[row + 1]) * double(sizeof(krellix::RobotState)) +
                                            (counts[row + 2] + counts[row + 3]) * double(sizeof(krellix::BaseState)) +
                                            double(sizeof(krellix::GameState));
                     });
    const double before = residentMegabytes();
    double peak = before;
    QElapsedTimer clock;
    clock.start();
    std::string ending;
    std::thread producer([&] { ending = produce(recording); });
    while (!recording.isFinished()) {
        QCoreApplication::processEvents();
        QThread::msleep(40);
        if (player.getFrameCount() > 0)
            player.last();
        peak = std::max(peak, residentMegabytes());
    }
    producer.join();
    const double playSeconds = clock.elapsed() / 1000.0;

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
        const double ms = static_cast<double>(jumpClock.nsecsElapsed()) / 1e6;
        longestJump = std::max(longestJump, ms);
        jumpTotal += ms;
        longestJumpCpu = std::max(longestJumpCpu, cpu);
        jumpCpuTotal += cpu;
    }
    peak = std::max(peak, residentMegabytes());

    const double fileMegabytes = static_cast<double>(recording.getFrames()->getCompleteBytes()) / (1024.0 * 1024.0);
    std::printf("%d turns in %.0f s (%s); %zu robots in the last frame shown\n", player.getFrameCount() - 1,
                playSeconds, ending.c_str(), player.getShownFrame()->robots.size());
    std::printf("resident memory: %.0f MB before, %.0f MB at the peak; as objects the turns would take %.0f MB\n",
                before, peak, objectBytes / (1024.0 * 1024.0));
    std::printf("recording on disk: %.0f MB; jump to a turn: %.2f ms on average, %.2f ms at most (%d jumps); "
                "CPU time %.2f ms on average, %.2f ms at most\n",
                fileMegabytes, jumpTotal / jumps, longestJump, jumps, jumpCpuTotal / jumps, longestJumpCpu);
    std::fflush(stdout);
    state.counters["peak_MB"] = peak;
    state.counters["objects_MB"] = objectBytes / (1024.0 * 1024.0);
    state.counters["disk_MB"] = fileMegabytes;
    state.counters["jump_max_ms"] = longestJump;
    state.counters["jump_cpu_max_ms"] = longestJumpCpu;
}

// 3,000 robots of two teams on a 100 x 60 map that wander, turn their
// transmitters on and off, cool down and heal, and never meet.
void BM_RecordAStalemateOf3000Robots(benchmark::State& state)
{
    const int turns = turnsToPlay();
    for (auto _ : state)
        spectate(state, [turns](krellix2d::Recording& recording) {
            krellix::GameInitState init;
            for (int row = 0; row < 60; ++row)
                for (int column = -(row / 2); column <= 99 - row / 2; ++column)
                    init.cells.push_back(krellix::Coord(column, row));
            init.teams = {{0, "A"}, {1, "B"}};
            std::mt19937 random(8);
            krellix::GameState frame;
            for (int id = 0; id < STALEMATE_ROBOTS; ++id) {
                krellix::RobotState robot;
                robot.id = id;
                robot.teamId = id % 2;
                robot.coord = init.cells[random() % init.cells.size()];
                robot.hitpoints = robot.maxHitpoints = 5;
                robot.maxCooldown = 5;
                robot.viewDistance = 5;
                robot.shootDistance = 5;
                robot.transmitDistance = 10;
                frame.robots.push_back(robot);
            }
            recording.gameStarted(init);
            for (int turn = 0; turn <= turns; ++turn) {
                frame.iteration = turn;
                for (krellix::RobotState& robot : frame.robots) {
                    robot.coord = robot.moving ? robot.moveCoord : robot.coord;
                    robot.moving = random() % 3 == 0;
                    robot.moveCoord = robot.coord.atDirection(1 + static_cast<int>(random() % 6));
                    robot.transmitting = random() % 4 == 0;
                    robot.cooldown = std::max(0, robot.cooldown - 1);
                    robot.hitpoints = std::min(robot.maxHitpoints, robot.hitpoints + (random() % 50 == 0));
                }
                recording.gameUpdated(frame);
            }
            recording.gameFinished();
            return std::string("turn limit reached");
        });
}
BENCHMARK(BM_RecordAStalemateOf3000Robots)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RecordARealBattle(benchmark::State& state)
{
    const int turns = turnsToPlay();
    for (auto _ : state) {
        krellix::GameSession session(0);
        session.setLog(nullptr);
        session.setPlacementSeed(2);
        session.setTurnLimit(turns);
        session.load(KRELLIX_SOURCE_DIR "/bench/viewer/stalemate.txt");
        spectate(state, [&session](krellix2d::Recording& recording) {
            session.addListener(&recording);
            session.start();
            session.wait();
            const krellix::GameResult result = session.getResult();
            return result.turnLimitReached ? std::string("turn limit reached")
                   : result.hasWinner()    ? "won by " + result.winnerName
                                           : "ended: " + result.error;
        });
    }
}
BENCHMARK(BM_RecordARealBattle)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
