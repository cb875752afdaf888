/*
 * Turns a DrawnMap back into map-file text. Cells and bases are walked with two cursors in map
 * order, so the lists must be sorted by row, then column, and each base must match a cell.
 */
#include "maps/MapWriter.h"

#include <cstddef>

namespace maps {

std::string MapWriter::draw(const DrawnMap& map)
{
    std::string text;
    if (!map.title.empty())
        text += "title: " + map.title + "\n";
    if (!map.author.empty())
        text += "author: " + map.author + "\n";
    std::size_t nextCell = 0;
    std::size_t nextBase = 0;
    // Each cell's place is col + row / 2, the inverse of the reader's rule, and gaps before it
    // fill with '~'. For example, row 3 with one cell at column 0 gives place 1 and the line " ~
    // .".
    for (int row = 0; row < map.height; ++row) {
        std::string drawn = row % 2 == 1 ? " " : "";
        int place = 0;
        for (; nextCell < map.cells.size() && map.cells[nextCell].getRow() == row; ++nextCell) {
            const krellix::Coord& cell = map.cells[nextCell];
            for (const int cellPlace = cell.getCol() + row / 2; place < cellPlace; ++place)
                drawn += place == 0 ? "~" : " ~";
            char c = '.';
            // Bases are in the same order as cells, so one check of the next base per cell finds
            // it.
            if (nextBase < map.bases.size() && map.bases[nextBase].coord == cell) {
                const int team = map.bases[nextBase++].team;
                c = team == 0 ? '*' : static_cast<char>('0' + team);
            }
            drawn += place == 0 ? "" : " ";
            drawn += c;
            ++place;
        }
        // A row without a cell is still drawn, so that no row is taken for a blank header line.
        if (place == 0)
            drawn += "~";
        text += drawn + "\n";
    }
    return text;
}

} // namespace maps
