// What the loader's limits allow at most: the largest map it accepts, bare
// and with the most bases it places. Loading is on the GUI thread in the
// viewer, so these figures are how long opening such a game blocks it.
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// Symmetric placement searches for a free cell whose mirror is free too.
void BM_LoadLargestSymmetricMapWithMostBases(benchmark::State& state)
{
    loadDescription(state, "team Red bot team Blue smartbot smap 1000 1000 5000 5000");
}
BENCHMARK(BM_LoadLargestSymmetricMapWithMostBases)->Unit(benchmark::kMillisecond);

void BM_LoadMostSymmetricBasesOnASmallMap(benchmark::State& state)
{
    loadDescription(state, "team Red bot team Blue smartbot smap 150 150 5000 5000");
}
BENCHMARK(BM_LoadMostSymmetricBasesOnASmallMap)->Unit(benchmark::kMillisecond);

// A drawn map of 1000 by 1000 cells (a 2 MB file) with a base per team and a
// lake in the middle: reading it, drawing it again for replays, building the map.
void BM_LoadLargestDrawnMap(benchmark::State& state)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "krellix-bench-largest.map";
    {
        std::ofstream out(path);
        out << "title: Largest\n";
        for (int row = 0; row < 1000; ++row) {
            std::string line = row % 2 ? " " : "";
            for (int place = 0; place < 1000; ++place) {
                const bool lake = row > 400 && row < 600 && place > 400 && place < 600;
                const char c = row == 500 && place == 10 ? '1' : row == 500 && place == 990 ? '2' : lake ? '~' : '.';
                line += place ? std::string(" ") + c : std::string(1, c);
            }
            out << line << "\n";
        }
    }
    loadDescription(state, "team Red bot team Blue smartbot map " + path.string());
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadLargestDrawnMap)->Unit(benchmark::kMillisecond);

} // namespace
