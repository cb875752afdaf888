// Feeds arbitrary text to the map file reader. It must answer every input
// with a map or a runtime error: no crash, no hang, no unbounded allocation;
// and a map it reads must hold what the format promises and be drawn back by
// the writer as text that reads as the same map.

#include "maps/MapReader.h"
#include "maps/MapWriter.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// The loader's limits, but small enough that inputs of a few kilobytes reach them.
maps::MapLimits limits()
{
    maps::MapLimits small;
    small.maxSide = 40;
    small.maxCells = 300;
    small.maxBases = 12;
    small.teams = 4;
    return small;
}

void check(const maps::DrawnMap& map)
{
    const maps::MapLimits bounds = limits();
    if (map.cells.empty() || map.cells.size() > bounds.maxCells || map.bases.size() > bounds.maxBases ||
        map.height < 1 || map.width < 1 || map.height > static_cast<int>(bounds.maxSide) ||
        map.width > static_cast<int>(bounds.maxSide))
        __builtin_trap();
    for (std::size_t i = 1; i < map.cells.size(); ++i)
        if (!(map.cells[i - 1] < map.cells[i]))
            __builtin_trap();
    std::size_t cell = 0;
    for (const maps::PlacedBase& base : map.bases) {
        while (cell < map.cells.size() && map.cells[cell] < base.coord)
            ++cell;
        if (cell == map.cells.size() || !(map.cells[cell] == base.coord) || base.team < 0 || base.team > bounds.teams)
            __builtin_trap();
        ++cell;
    }
    std::istringstream drawn(maps::MapWriter::draw(map));
    if (!(maps::MapReader::read(drawn, "drawn again", bounds) == map))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        check(maps::MapReader::read(in, "fuzz input", limits()));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
