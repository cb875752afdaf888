/*
 * Takes the reflection that swaps the first and last cells, and keeps it only if it maps each cell
 * onto its partner in reversed order.
 */
#include "krellix/PointSymmetry.h"

#include "krellix/GameMap.h"

#include <vector>

namespace krellix {

std::optional<PointSymmetry> PointSymmetry::of(const GameMap& map)
{
    const std::vector<Coord> cells = map.getAllCoords();
    if (cells.empty())
        return std::nullopt;
    // For example, cells (0, 0) to (4, 2) give sums 4 and 2, so (1, 0) mirrors to (3, 2).
    const PointSymmetry symmetry(static_cast<std::int64_t>(cells.front().getCol()) + cells.back().getCol(),
                                 static_cast<std::int64_t>(cells.front().getRow()) + cells.back().getRow());
    // Map order reversed is map order mirrored.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (symmetry.mirror(cells[i]) != cells[cells.size() - 1 - i])
            return std::nullopt;
    return symmetry;
}

std::optional<Coord> PointSymmetry::centre() const
{
    // Sums 4 and 2 give (2, 1); an odd sum gives none.
    if (columnSum % 2 != 0 || rowSum % 2 != 0)
        return std::nullopt;
    return Coord(static_cast<std::int32_t>(columnSum / 2), static_cast<std::int32_t>(rowSum / 2));
}

} // namespace krellix
