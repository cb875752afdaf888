/*
 * Mirrors a map's cells in a dense row-major array over its bounding box, so occupancy lookups
 * become index arithmetic. prepare builds the box once per map and cell count and reports whether
 * the map is compact enough. fill then records one turn's bases and robots as object pointers,
 * team codes, list orders, column bitmaps and per-team row bitmaps, resetting only what the
 * previous fill set. collectFriendsWithin scans those row bitmaps word by word. fill and the
 * queries need a successful prepare first.
 */
#include "krellix/OccupancyGrid.h"

#include "krellix/GameBase.h"
#include "krellix/GameMap.h"
#include "krellix/GameRobot.h"
#include "krellix/Team.h"

#include <algorithm>

namespace krellix {

namespace {
// Beyond this many teams the per-team bitmaps would cost more than they save.
constexpr std::int32_t MAX_TEAM_CODES = 1024;
} // namespace

bool OccupancyGrid::prepare(const std::shared_ptr<GameMap>& mapToPicture)
{
    const GameMap& newMap = *mapToPicture;
    // For the same live map with the same cell count, the earlier answer stands and nothing is
    // rebuilt. A changed cell count forces a rebuild even for the same map.
    if (!map.expired() && map.lock() == mapToPicture && cellCount == newMap.getCellCount())
        return usable;
    map = mapToPicture;
    cellCount = newMap.getCellCount();
    // map and cellCount are already updated at this point. A refusal below is therefore
    // remembered, and the next call for this map returns false without scanning again.
    usable = false;
    filled.clear();

    const std::vector<Coord> coords = newMap.getAllCoords();
    if (coords.empty())
        return false;
    int lastRow = coords.front().getRow();
    int lastColumn = coords.front().getCol();
    firstRow = lastRow;
    firstColumn = lastColumn;
    for (const Coord& coord : coords) {
        firstRow = std::min(firstRow, coord.getRow());
        lastRow = std::max(lastRow, coord.getRow());
        firstColumn = std::min(firstColumn, coord.getCol());
        lastColumn = std::max(lastColumn, coord.getCol());
    }
    // Example: 1000 cells in a 50 by 40 box give an area of 2000, under 4*1000+4096 = 8096, so the
    // grid is used. 1000 cells spread over a 1000 by 1000 box give 1000000, and the map's own
    // lookups are used instead.
    const long long area = (static_cast<long long>(lastRow) - firstRow + 1) *
                           (static_cast<long long>(lastColumn) - firstColumn + 1);
    // A rectangular map fills about half its box; a sparse one keeps the map's own lookups.
    if (area > 4 * static_cast<long long>(coords.size()) + 4096)
        return false;
    width = lastColumn - firstColumn + 1;
    height = lastRow - firstRow + 1;
    const auto cellsInBox = static_cast<std::size_t>(area);
    cells.assign(cellsInBox, nullptr);
    objects.assign(cellsInBox, nullptr);
    robotTeams.assign(cellsInBox, 0);
    robotOrders.assign(cellsInBox, 0);
    columnSlots.assign(cellsInBox, Slot{nullptr, 0, 0});
    filledColumnSlots.clear();
    // Bitmaps use 64-bit words: a column of height 100 takes two words, the second holding rows 64
    // to 99.
    wordsPerColumn = (static_cast<std::size_t>(height) + 63) / 64;
    wordsPerRow = (static_cast<std::size_t>(width) + 63) / 64;
    robotColumns.assign(static_cast<std::size_t>(width) * wordsPerColumn, 0);
    baseColumns.assign(static_cast<std::size_t>(width) * wordsPerColumn, 0);
    teamCodes = 0;
    teamRows.clear();
    // Box positions with no map cell stay null. indexOf finds every coordinate here, because the
    // box was built from these same coordinates.
    for (const Coord& coord : coords)
        cells[static_cast<std::size_t>(indexOf(coord))] = newMap.getCell(coord);
    usable = true;
    return true;
}

long long OccupancyGrid::indexOf(const Coord& coord) const
{
    const long long row = static_cast<long long>(coord.getRow()) - firstRow;
    const long long column = static_cast<long long>(coord.getCol()) - firstColumn;
    // Returns -1 outside the box. An index inside may still belong to a null, off-map cell.
    if (row < 0 || row >= height || column < 0 || column >= width)
        return -1;
    return row * width + column;
}

std::int32_t OccupancyGrid::teamCode(const GameRobot& robot)
{
    const Team* team = robot.getTeam();
    // Code 0 is left for an empty cell, and its teamRows slice collects every robot. A robot
    // without a team gets code 1, and team id t gets t+2, so team 0 gets 2.
    return team ? team->getId() + 2 : 1;
}

bool OccupancyGrid::fill(const std::vector<GameRobot*>& robots, const std::vector<GameBase*>& bases)
{
    // Only the cells the last fill wrote are reset, so clearing costs the number of objects, not
    // the box size. The column bitmaps are zeroed whole.
    for (std::size_t index : filled) {
        objects[index] = nullptr;
        robotTeams[index] = 0;
    }
    filled.clear();
    for (std::size_t index : filledColumnSlots)
        columnSlots[index] = Slot{nullptr, 0, 0};
    filledColumnSlots.clear();
    std::fill(robotColumns.begin(), robotColumns.end(), 0);
    std::fill(baseColumns.begin(), baseColumns.end(), 0);

    std::int32_t highestCode = 1;
    for (const GameRobot* robot : robots) {
        // Any code outside 1..1023 refuses the whole fill before anything is placed. A team id of
        // 1022 or more, or below -1, does this.
        const std::int32_t code = teamCode(*robot);
        if (code < 1 || code >= MAX_TEAM_CODES)
            return false;
        highestCode = std::max(highestCode, code);
    }
    // There is one slice per code from 0 up to the highest. Teams 0 and 1 give codes 2 and 3, so
    // teamCodes is 4 and there are four slices of height times wordsPerRow words.
    teamCodes = static_cast<std::size_t>(highestCode) + 1;
    teamRows.assign(teamCodes * static_cast<std::size_t>(height) * wordsPerRow, 0);
    anyTeamlessRobot = false;

    auto place = [this](GameObject* object, std::vector<std::uint64_t>& columns) {
        const long long index = indexOf(object->getCoord());
        // An object is recorded only if its coordinate lies in the box and that cell names it as
        // occupant. Otherwise the lambda returns -1 and nothing is written.
        if (index < 0 || !cells[static_cast<std::size_t>(index)] ||
            cells[static_cast<std::size_t>(index)]->getObject() != object)
            return -1LL;
        const auto at = static_cast<std::size_t>(index);
        objects[at] = object;
        filled.push_back(at);
        const std::size_t row = at / static_cast<std::size_t>(width);
        const std::size_t column = at % static_cast<std::size_t>(width);
        columns[column * wordsPerColumn + row / 64] |= std::uint64_t(1) << (row % 64);
        const std::size_t slot = column * static_cast<std::size_t>(height) + row;
        columnSlots[slot].object = object;
        filledColumnSlots.push_back(slot);
        return index;
    };
    // Bases only get an object entry, a column bit and a slot. They have no team code, order or
    // row bit.
    for (GameBase* base : bases)
        place(base, baseColumns);
    // everyRobotPlaced turns false if any robot's cell does not hold it. Such a robot is left out
    // of every bitmap.
    everyRobotPlaced = true;
    for (std::size_t order = 0; order < robots.size(); ++order) {
        const long long index = place(robots[order], robotColumns);
        if (index < 0) {
            everyRobotPlaced = false;
            continue;
        }
        const auto at = static_cast<std::size_t>(index);
        const std::int32_t code = teamCode(*robots[order]);
        robotTeams[at] = code;
        robotOrders[at] = static_cast<std::uint32_t>(order);
        // columnSlots is column-major, indexed column*height+row, unlike the row-major box index
        // at.
        Slot& slot = columnSlots[(at % static_cast<std::size_t>(width)) * static_cast<std::size_t>(height) +
                                 at / static_cast<std::size_t>(width)];
        slot.teamCode = code;
        slot.order = static_cast<std::uint32_t>(order);
        anyTeamlessRobot = anyTeamlessRobot || code == 1;
        const std::size_t row = at / static_cast<std::size_t>(width);
        const std::size_t column = at % static_cast<std::size_t>(width);
        const std::uint64_t bit = std::uint64_t(1) << (column % 64);
        // Each robot sets its bit twice: in its own team's slice and in slice 0, which therefore
        // holds every robot.
        teamRows[(static_cast<std::size_t>(code) * height + row) * wordsPerRow + column / 64] |= bit;
        teamRows[row * wordsPerRow + column / 64] |= bit;
    }
    return true;
}

std::size_t OccupancyGrid::maxCellsWithin(int radius) const
{
    if (radius < 0)
        return 0;
    const long long r = radius;
    // Each side is capped at the box: radius 10 in a box of 5 rows gives 5 rows times min(21,
    // width) columns.
    const long long rows = std::min(2 * r + 1, static_cast<long long>(height));
    const long long columns = std::min(2 * r + 1, static_cast<long long>(width));
    return static_cast<std::size_t>(rows * columns);
}

// out must have room for maxCellsWithin(radius) entries. That bound is the full square of side
// 2r+1 clipped to the box, which covers every cell this scan visits.
std::size_t OccupancyGrid::collectFriendsWithin(const Coord& centre, int radius, std::int32_t team,
                                                std::uint32_t* out) const
{
    if (radius < 0)
        return 0;
    // Robots without a team are nobody's enemy: a sender without a team reaches
    // every robot, and every sender reaches the robots without a team.
    const std::size_t code = team == 1 ? 0 : static_cast<std::size_t>(team);
    // A code beyond the slices of the last fill has no robots, so nothing is found.
    if (code >= teamCodes)
        return 0;
    const bool withTeamless = code > 1 && anyTeamlessRobot;
    const long long r = radius;
    const long long column0 = static_cast<long long>(centre.getCol()) - firstColumn;
    const long long row0 = static_cast<long long>(centre.getRow()) - firstRow;
    // The row offset is clipped to the box: with radius 2 and the centre on row 1, dz runs from -1
    // to 2.
    const long long dzFirst = std::max(-r, -row0);
    const long long dzLast = std::min(r, height - 1 - row0);
    std::size_t count = 0;
    for (long long dz = dzFirst; dz <= dzLast; ++dz) {
        const long long row = row0 + dz;
        // The column range narrows by one per row away from the centre. With r 2, dz 1 gives
        // offsets -2..1 and dz -1 gives -1..2.
        const long long columnFirst = std::max(column0 + std::max(-r, -r - dz), 0LL);
        const long long columnLast = std::min(column0 + std::min(r, r - dz), static_cast<long long>(width) - 1);
        if (columnFirst > columnLast)
            continue;
        const std::uint64_t* bits = &teamRows[(code * height + static_cast<std::size_t>(row)) * wordsPerRow];
        const std::uint64_t* teamless = &teamRows[(height + static_cast<std::size_t>(row)) * wordsPerRow];
        const std::size_t rowStart = static_cast<std::size_t>(row * width);
        for (long long w = columnFirst >> 6; w <= columnLast >> 6; ++w) {
            std::uint64_t word = bits[w] | (withTeamless ? teamless[w] : 0);
            if (w == columnFirst >> 6)
                word &= bitsFrom(columnFirst);
            if (w == columnLast >> 6)
                word &= bitsUpTo(columnLast);
            // On the centre's row the centre's own bit is cleared, so the robot at the centre
            // never lists itself.
            if (dz == 0 && (column0 >> 6) == w)
                word &= ~(std::uint64_t(1) << (column0 & 63));
            // Clearing the lowest set bit each time yields columns in ascending order within a
            // row, and rows come top to bottom.
            while (word) {
                const int bit = lowestBit(word);
                word &= word - 1;
                // The value written is the robot's index in the list passed to fill, not a cell
                // index.
                out[count++] = robotOrders[rowStart + static_cast<std::size_t>(w * 64 + bit)];
            }
        }
    }
    return count;
}

void OccupancyGrid::neighbours(std::size_t index, long long (&result)[6]) const
{
    // Entries follow NEIGHBOUR_ORDER. Each is a box index, or -1 past the box edge, and a box
    // index may still name an off-map cell.
    const long long row = static_cast<long long>(index) / width;
    const long long column = static_cast<long long>(index) % width;
    for (int i = 0; i < 6; ++i) {
        const DirectionOffset& offset = directionOffset(NEIGHBOUR_ORDER[static_cast<std::size_t>(i)]);
        const long long r = row + offset.row;
        const long long c = column + offset.column;
        result[i] = (r < 0 || r >= height || c < 0 || c >= width) ? -1 : r * width + c;
    }
}

} // namespace krellix
