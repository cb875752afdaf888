/*
 * Adds each row's cells, shifting the row's column range left by half the row number, so the cells
 * form the shifted-row rectangle.
 */
#include "krellix/SymmetricGameMap.h"

namespace krellix {

SymmetricGameMap::SymmetricGameMap(std::int32_t width, std::int32_t height) : width(width), height(height)
{
    for (std::int32_t row = 0; row < height; ++row) {
        const std::int32_t shift = row / 2;
        const std::int32_t cells = height % 2 == 1 && row % 2 == 1 ? width - 1 : width;
        for (std::int32_t column = -shift; column <= cells - 1 - shift; ++column)
            addCell(Coord(column, row));
    }
}

} // namespace krellix
