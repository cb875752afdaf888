// What the loader's limits allow at most: the largest map it accepts, bare
// and with the most bases it places. Loading is on the GUI thread in the
// viewer, so these figures are how long opening such a game blocks it.
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

void loadDescription(benchmark::State& state, const std::string& text)
{
    krellix::GameSession session(0);
    session.setLog(nullptr);
    session.setPlacementSeed(1);
    for (auto _ : state) {
        std::istringstream in(text);
        auto world = session.loadWorld(in, "bench");
        benchmark::DoNotOptimize(world.get());
    }
}

void BM_LoadDuel(benchmark::State& state)
{
    loadDescription(state, "team Red bot team Blue smartbot rmap 24 16 2 0");
}
BENCHMARK(BM_LoadDuel)->Unit(benchmark::kMillisecond);

void BM_LoadLargestMap(benchmark::State& state)
{
    loadDescription(state, "team Red bot team Blue smartbot rmap 1000 1000 2 0");
}
BENCHMARK(BM_LoadLargestMap)->Unit(benchmark::kMillisecond);

void BM_LoadLargestMapWithMostBases(benchmark::State& state)
{
    loadDescription(state, "team Red bot team Blue smartbot rmap 1000 1000 5000 5000");
}
BENCHMARK(BM_LoadLargestMapWithMostBases)->Unit(benchmark::kMillisecond);

// Most bases crowded on a map just large enough for them.
void BM_LoadMostBasesOnASmallMap(benchmark::State& state)
{
    loadDescription(state, "team Red bot team Blue smartbot rmap 150 150 5000 5000");
}
BENCHMARK(BM_LoadMostBasesOnASmallMap)->Unit(benchmark::kMillisecond);

} // namespace
