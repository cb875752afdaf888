// The battle of turn_bench with the sample native robot (libsniper.so) on
// every team, in process and in the sandbox, where each team's library runs
// in a robot host of its own and a turn costs one exchange per team. The two
// battles play the very same turns, 20 turns of one then 20 of the other, so
// that a machine busy with other work slows both alike. The figures to watch are
// in_process_robot_turns and sandboxed_robot_turns (robot programs run, and
// their turn settled, per second of playTurn + endTurn on the wall clock: the
// hosts' work happens in other processes); sandboxed_share is their ratio,
// meant to be at least 0.5.

#include "Battle.h"

#include "krellix/DLLScript.h"
#include "robothost/SandboxedLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

const std::string SNIPER = std::string(KRELLIX_BINARY_DIR) + "/examples/robots/libsniper.so";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SniperBattleTurnBothWays(benchmark::State& state)
{
    static krellix::DLLScript inProcessProgram(SNIPER, "execute");
    static robothost::SandboxedLibrary sandboxedProgram(SNIPER, "execute", krellix::NativeLibrarySettings());
    static bench::Battle inProcess(&inProcessProgram);
    static bench::Battle sandboxed(&sandboxedProgram);
    double inProcessSeconds = 0;
    double sandboxedSeconds = 0;
    std::size_t robotTurns = 0;
    constexpr int TURNS_AT_A_TIME = 20;
    for (auto _ : state) {
        std::size_t robots = 0;
        const Clock::time_point start = Clock::now();
        for (int turn = 0; turn < TURNS_AT_A_TIME; ++turn)
            robots += inProcess.playTurn();
        inProcessSeconds += secondsSince(start);
        std::size_t sandboxedRobots = 0;
        const Clock::time_point middle = Clock::now();
        for (int turn = 0; turn < TURNS_AT_A_TIME; ++turn)
            sandboxedRobots += sandboxed.playTurn();
        sandboxedSeconds += secondsSince(middle);
        if (sandboxedRobots != robots) {
            state.SkipWithError("the sandboxed battle went another way");
            break;
        }
        robotTurns += robots;
    }
    const auto turns = static_cast<double>(robotTurns);
    state.counters["in_process_robot_turns"] = turns / inProcessSeconds;
    state.counters["sandboxed_robot_turns"] = turns / sandboxedSeconds;
    state.counters["sandboxed_share"] = inProcessSeconds / sandboxedSeconds;
    state.counters["robots_per_turn"] = turns / static_cast<double>(state.iterations() * TURNS_AT_A_TIME);
    state.counters["forfeits"] = static_cast<double>(sandboxed.getWorld().getForfeits().size());
}

BENCHMARK(BM_SniperBattleTurnBothWays)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

} // namespace
