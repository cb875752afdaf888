// Whole turns of a large battle of built-in robots: a 100 x 100 map, 8 teams
// of smartbot with 8 bases each, measured once the armies have grown.
// The figure to watch is robot_turns (robot programs run, and their turn
// settled, per second of playTurn + endTurn).

#include "Battle.h"

#include "krellix/BuiltinScripts.h"
#include "krellix/LocalScript.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SmartbotBattleTurn(benchmark::State& state)
{
    // Built once: later runs continue the same battle.
    static krellix::LocalScript program(krellix::smartbot);
    static bench::Battle battle(&program);
    std::size_t robotTurns = 0;
    for (auto _ : state)
        robotTurns += battle.playTurn();
    state.counters["robot_turns"] = benchmark::Counter(static_cast<double>(robotTurns), benchmark::Counter::kIsRate);
    state.counters["robots_per_turn"] =
        benchmark::Counter(static_cast<double>(robotTurns) / static_cast<double>(state.iterations()));
    state.counters["teams_alive"] = battle.teamsWithRobots();
}

BENCHMARK(BM_SmartbotBattleTurn)->Unit(benchmark::kMillisecond);

} // namespace
