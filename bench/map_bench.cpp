/*
 * Times cell lookups on one shared 200 x 200 rectangular map: getCellsWithin at several radii,
 * filling a reused buffer or returning a new vector, and getCell on probes both on and just off
 * the map. Each loop cycles through a fixed coordinate list, wrapping to its start.
 */
#include "krellix/RectangularGameMap.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using krellix::Coord;
using krellix::GameCell;
using krellix::RectangularGameMap;

constexpr int MAP_SIZE = 200;

const RectangularGameMap& bigMap()
{
    // Function-local static built on its first call, before any timed loop, and shared by every
    // benchmark here.
    static const RectangularGameMap map(MAP_SIZE, MAP_SIZE);
    return map;
}

// Centres spread over the whole map, edges included, visited in a scattered order.
std::vector<Coord> spreadCentres()
{
    const std::vector<Coord> all = bigMap().getAllCoords();
    std::vector<Coord> centres;
    // If the map has 40,000 cells, the stride of 97 gives 413 centres, and multiplying by 7919
    // scatters them: i = 97 takes cell (97 * 7919) % 40000 = 8143.
    for (std::size_t i = 0; i < all.size(); i += 97)
        centres.push_back(all[(i * 7919) % all.size()]);
    return centres;
}

// Reusing one buffer, as the turn does for every robot.
void BM_GetCellsWithin(benchmark::State& state)
{
    const RectangularGameMap& map = bigMap();
    const std::vector<Coord> centres = spreadCentres();
    const int radius = static_cast<int>(state.range(0));
    std::vector<GameCell*> cells;
    std::size_t next = 0;
    std::int64_t returned = 0;
    for (auto _ : state) {
        cells.clear();
        map.getCellsWithin(centres[next], radius, cells);
        benchmark::DoNotOptimize(cells.data());
        // Items processed counts cells returned, not calls, so larger radii report more items per
        // second.
        returned += static_cast<std::int64_t>(cells.size());
        next = next + 1 == centres.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(returned);
}
BENCHMARK(BM_GetCellsWithin)->Arg(1)->Arg(5)->Arg(10)->Arg(20);

// The returning form pays for a fresh vector on every call.
void BM_GetCellsWithinNewVector(benchmark::State& state)
{
    const RectangularGameMap& map = bigMap();
    const std::vector<Coord> centres = spreadCentres();
    const int radius = static_cast<int>(state.range(0));
    std::size_t next = 0;
    std::int64_t returned = 0;
    for (auto _ : state) {
        std::vector<GameCell*> cells = map.getCellsWithin(centres[next], radius);
        benchmark::DoNotOptimize(cells.data());
        returned += static_cast<std::int64_t>(cells.size());
        next = next + 1 == centres.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(returned);
}
BENCHMARK(BM_GetCellsWithinNewVector)->Arg(10);

// Lookups of cells on the map and just off its edges.
void BM_GetCell(benchmark::State& state)
{
    const RectangularGameMap& map = bigMap();
    std::vector<Coord> probes;
    // Rows run from -2 to 200 in steps of 3 and columns from -102 to 199 in steps of 7, giving 68
    // x 44 = 2,992 probes that reach past each edge.
    for (int row = -2; row < MAP_SIZE + 2; row += 3)
        for (int column = -MAP_SIZE / 2 - 2; column < MAP_SIZE + 2; column += 7)
            probes.push_back(Coord(column, row));
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.getCell(probes[next]));
        next = next + 1 == probes.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCell);

} // namespace
