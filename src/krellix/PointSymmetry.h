#pragma once

#include "krellix/Coord.h"

#include <cstdint>
#include <optional>

namespace krellix {

class GameMap;

// A point reflection of the hexagonal grid: column and row both mirrored
// about a centre, which may lie on a cell, between two cells or between
// three. It keeps distances and turns every direction into its opposite.
class PointSymmetry {
public:
    // The reflection that maps every cell of the map onto a cell of the map;
    // nothing for a map without cells or without such a reflection. It
    // reverses the map order, so it takes the first cell to the last.
    static std::optional<PointSymmetry> of(const GameMap& map);

    Coord mirror(const Coord& coord) const
    {
        return Coord(static_cast<std::int32_t>(columnSum - coord.getCol()),
                     static_cast<std::int32_t>(rowSum - coord.getRow()));
    }
    // The one coordinate that is its own mirror, when the centre is on a cell's place.
    std::optional<Coord> centre() const;

private:
    PointSymmetry(std::int64_t columnSum, std::int64_t rowSum) : columnSum(columnSum), rowSum(rowSum) {}

    std::int64_t columnSum;
    std::int64_t rowSum;
};

} // namespace krellix
