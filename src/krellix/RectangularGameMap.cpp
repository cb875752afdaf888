/*
 * Adds the rows in order, shifting each row's columns left by one every two rows, so row 3 holds
 * columns -1 to width - 2.
 */
#include "krellix/RectangularGameMap.h"

namespace krellix {

RectangularGameMap::RectangularGameMap(std::int32_t width, std::int32_t height) : width(width), height(height)
{
    for (std::int32_t row = 0; row < height; ++row) {
        const std::int32_t shift = row / 2;
        for (std::int32_t column = -shift; column <= width - 1 - shift; ++column)
            addCell(Coord(column, row));
    }
}

} // namespace krellix
