// Size of replay files: the four-team sample battle played to its end with
// fixed seeds, recorded as it is played. The figure to watch is
// bytes_per_robot_frame: file bytes over the sum, across all frames, of the
// robots in each frame (target: at most 8).

#include "krellix/GameListener.h"
#include "krellix/GameSession.h"
#include "krellix/ReplayRecorder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* GAME_FILE = "examples/games/battle4.txt";
constexpr std::int32_t MAX_TURNS = 5000;

class RobotCounter : public krellix::GameListener {
public:
    void gameStarted(const krellix::GameInitState&) override {}
    void gameUpdated(const krellix::GameState& state) override
    {
        robotFrames += state.getRobots().size();
        ++frames;
    }
    void gameFinished() override {}

    std::uint64_t robotFrames = 0;
    std::uint64_t frames = 0;
};

void BM_ReplaySizeOfBattle4(benchmark::State& state)
{
    const auto seed = static_cast<unsigned int>(state.range(0));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("krellix-replay-size-" + std::to_string(getpid()) + ".krx"))
            .string();
    std::uint64_t bytes = 0;
    RobotCounter counter;
    for (auto _ : state) {
        krellix::GameSession session(0);
        session.setLog(nullptr);
        session.setPlacementSeed(seed);
        session.load(GAME_FILE);
        krellix::ReplayRecorder recorder(path, krellix::ReplayRecorder::describe(*session.getWorld(), GAME_FILE));
        counter = RobotCounter();
        session.addListener(&recorder);
        session.addListener(&counter);
        session.playToEnd(MAX_TURNS);
        bytes = std::filesystem::file_size(path);
    }
    std::remove(path.c_str());
    state.counters["bytes_per_robot_frame"] =
        counter.robotFrames ? static_cast<double>(bytes) / static_cast<double>(counter.robotFrames) : 0;
    state.counters["frames"] = static_cast<double>(counter.frames);
    state.counters["robots_per_frame"] =
        counter.frames ? static_cast<double>(counter.robotFrames) / static_cast<double>(counter.frames) : 0;
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_ReplaySizeOfBattle4)->Arg(1)->Arg(2)->Arg(3)->Arg(101)->Iterations(1)->Unit(benchmark::kMillisecond);
