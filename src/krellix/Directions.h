#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

namespace krellix {

// Directions are plain integers so that robot programs (scripts and native
// libraries) can pass them around freely.
enum Direction : int {
    DIR_NONE = 0,
    DIR_NE = 1,
    DIR_E = 2,
    DIR_SE = 3,
    DIR_SW = 4,
    DIR_W = 5,
    DIR_NW = 6,
};

constexpr int DIRECTION_COUNT = 7;

struct DirectionOffset {
    int row;
    int column;
};

// Indexed by direction number.
constexpr std::array<DirectionOffset, DIRECTION_COUNT> DIRECTION_OFFSETS = {{
    {0, 0},   // none
    {-1, 1},  // ne
    {0, 1},   // e
    {1, 0},   // se
    {1, -1},  // sw
    {0, -1},  // w
    {-1, 0},  // nw
}};

// Every neighbour search walks this order; it is the tie-break between equally good neighbours.
constexpr std::array<int, 6> NEIGHBOUR_ORDER = {DIR_NE, DIR_E, DIR_SE, DIR_SW, DIR_W, DIR_NW};

constexpr std::array<const char*, DIRECTION_COUNT> DIRECTION_NAMES = {"none", "ne", "e", "se", "sw", "w", "nw"};

inline const DirectionOffset& directionOffset(int direction)
{
    if (direction < 0 || direction >= DIRECTION_COUNT)
        throw std::out_of_range("direction out of range: " + std::to_string(direction));
    return DIRECTION_OFFSETS[static_cast<std::size_t>(direction)];
}

// Unknown names give DIR_NONE.
inline int directionByName(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (int d = 0; d < DIRECTION_COUNT; ++d)
        if (name == DIRECTION_NAMES[static_cast<std::size_t>(d)])
            return d;
    return DIR_NONE;
}

} // namespace krellix
