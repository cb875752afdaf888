#pragma once

#include "krellix/Coord.h"

#include <string>
#include <vector>

namespace maps {

// A base drawn on a map: on which cell, and for whom.
struct PlacedBase {
    krellix::Coord coord;
    // The n-th team declared in the game description (1 to 9), or 0 for a neutral base.
    int team = 0;

    bool operator==(const PlacedBase& other) const { return coord == other.coord && team == other.team; }
};

// What a map file holds: its header and the cells and bases of its drawing.
// Coordinates are those of a rectangular map of the same rows: the k-th
// place of drawing row r is the cell Coord(k - r / 2, r).
struct DrawnMap {
    std::string title;
    std::string author;
    // In map order (row, then column).
    std::vector<krellix::Coord> cells;
    // In map order; every base stands on one of the cells.
    std::vector<PlacedBase> bases;
    // Drawing rows up to the last that holds a cell.
    int height = 0;
    // Places of the longest row, up to its last cell.
    int width = 0;

    bool operator==(const DrawnMap& other) const;
};

} // namespace maps
