// The battle of turn_bench with the sample native robot (libsniper.so) on
// every team: in process, and in the sandbox, where each team's library runs
// in its own robot host and a turn costs one exchange per team. The figure
// to watch is robot_turns of the two; the sandbox is meant to reach at least
// half the in-process rate. Both play the very same turns (robots_per_turn
// and teams_alive agree).

#include "Battle.h"

#include "krellix/DLLScript.h"
#include "robothost/SandboxedLibrary.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string SNIPER = std::string(KRELLIX_BINARY_DIR) + "/examples/robots/libsniper.so";

void playTurns(benchmark::State& state, bench::Battle& battle)
{
    std::size_t robotTurns = 0;
    for (auto _ : state)
        robotTurns += battle.playTurn();
    state.counters["robot_turns"] = benchmark::Counter(static_cast<double>(robotTurns), benchmark::Counter::kIsRate);
    state.counters["robots_per_turn"] =
        benchmark::Counter(static_cast<double>(robotTurns) / static_cast<double>(state.iterations()));
    state.counters["teams_alive"] = battle.teamsWithRobots();
    state.counters["forfeits"] = static_cast<double>(battle.getWorld().getForfeits().size());
}

void BM_SniperBattleTurnInProcess(benchmark::State& state)
{
    static krellix::DLLScript program(SNIPER, "execute");
    static bench::Battle battle(&program);
    playTurns(state, battle);
}

void BM_SniperBattleTurnSandboxed(benchmark::State& state)
{
    static robothost::SandboxedLibrary program(SNIPER, "execute", krellix::NativeLibrarySettings());
    static bench::Battle battle(&program);
    playTurns(state, battle);
}

// The same 200 turns of the same battle both ways, on the wall clock: the
// hosts' work happens in other processes.
BENCHMARK(BM_SniperBattleTurnInProcess)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_SniperBattleTurnSandboxed)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace
