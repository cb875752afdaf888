#pragma once

#include "krellix/Directions.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace krellix {

// A cell of the hexagonal grid in axial coordinates: "e" adds one column,
// "se" adds one row. Stored row first, then column: native robot libraries
// and the script engine rely on this 8-byte layout.
class Coord {
public:
    constexpr Coord() = default;
    constexpr Coord(std::int32_t x, std::int32_t y) : row(y), column(x) {}

    constexpr std::int32_t getX() const { return column; }
    constexpr std::int32_t getY() const { return row; }
    constexpr std::int32_t getRow() const { return row; }
    constexpr std::int32_t getCol() const { return column; }

    constexpr Coord plus(const Coord& other) const { return Coord(column + other.column, row + other.row); }

    Coord atDirection(int direction) const
    {
        const DirectionOffset& offset = directionOffset(direction);
        return Coord(column + offset.column, row + offset.row);
    }

    constexpr int distanceTo(const Coord& other) const
    {
        const std::int32_t dr = row - other.row;
        const std::int32_t dc = column - other.column;
        return max3(abs32(dr), abs32(dc), abs32(dr + dc));
    }

    // First direction, in neighbour order, whose neighbour is strictly closer to the target.
    int directionTo(const Coord& target) const
    {
        int best = distanceTo(target);
        int result = DIR_NONE;
        for (int direction : NEIGHBOUR_ORDER) {
            const int distance = atDirection(direction).distanceTo(target);
            if (distance < best) {
                best = distance;
                result = direction;
            }
        }
        return result;
    }

    constexpr bool operator==(const Coord& other) const { return row == other.row && column == other.column; }
    constexpr bool operator!=(const Coord& other) const { return !(*this == other); }
    constexpr bool operator<(const Coord& other) const
    {
        return row < other.row || (row == other.row && column < other.column);
    }

private:
    static constexpr std::int32_t abs32(std::int32_t v) { return v < 0 ? -v : v; }
    static constexpr std::int32_t max3(std::int32_t a, std::int32_t b, std::int32_t c)
    {
        return a > b ? (a > c ? a : c) : (b > c ? b : c);
    }

    std::int32_t row = 0;
    std::int32_t column = 0;
};

static_assert(sizeof(Coord) == 8, "Coord is part of the binary robot interface");
static_assert(std::is_trivially_copyable<Coord>::value, "Coord must stay a plain value");
static_assert(std::is_standard_layout<Coord>::value, "Coord must stay a plain value");

inline std::string coordToString(const Coord& coord)
{
    return "(" + std::to_string(coord.getX()) + ", " + std::to_string(coord.getY()) + ")";
}

// Calls visit(coord) for every coordinate within radius of centre, ordered by
// column offset ascending and, within a column offset, by row offset
// descending. Robots see objects and receive messages in this order.
template <typename Visitor>
void forEachCoordWithin(const Coord& centre, int radius, Visitor&& visit)
{
    for (int dx = -radius; dx <= radius; ++dx) {
        const int dyFirst = std::max(-radius, -dx - radius);
        const int dyLast = std::min(radius, -dx + radius);
        for (int dy = dyFirst; dy <= dyLast; ++dy) {
            const int dz = -dx - dy;
            // cube (x, y, z) = (column, -column - row, row)
            visit(Coord(centre.getCol() + dx, centre.getRow() + dz));
        }
    }
}

inline std::vector<Coord> coordsWithin(const Coord& centre, int radius)
{
    std::vector<Coord> result;
    if (radius < 0)
        return result;
    result.reserve(static_cast<std::size_t>(3 * radius * (radius + 1) + 1));
    forEachCoordWithin(centre, radius, [&result](const Coord& c) { result.push_back(c); });
    return result;
}

} // namespace krellix
