#pragma once

#include "krellix/Coord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace krellix {

class GameBase;
class GameCell;
class GameMap;
class GameObject;
class GameRobot;

// What stands where during one turn, as flat arrays and bitmaps over the
// bounding box of the map, so that the turn sweeps the cells around a robot
// a machine word at a time. Filled from the world's robots and bases (only
// where the map's cell really holds them) after the construction phase;
// nothing moves between then and the end of the turn.
class OccupancyGrid {
public:
    // Lays the grid over the map, again only when the map has changed. False
    // when the map is too sparse for a dense grid; the grid is then unusable.
    bool prepare(const std::shared_ptr<GameMap>& map);
    // False when the robots' teams cannot be pictured (team ids far too large); the grid is then unusable.
    bool fill(const std::vector<GameRobot*>& robots, const std::vector<GameBase*>& bases);
    // False when some robot of the last fill was not in its cell (two robots
    // put on one cell): the grid then misses it.
    bool holdsEveryRobot() const { return everyRobotPlaced; }
    std::size_t size() const { return objects.size(); }

    // -1 outside the grid.
    long long indexOf(const Coord& coord) const;
    GameObject* objectAt(std::size_t index) const { return objects[index]; }
    // The map's cell there, or null.
    GameCell* cellAt(std::size_t index) const { return cells[index]; }
    bool isRobotAt(std::size_t index) const { return robotTeams[index] != 0; }
    std::int32_t robotTeamAt(std::size_t index) const { return robotTeams[index]; }
    bool isBaseAt(std::size_t index) const { return objects[index] && robotTeams[index] == 0; }
    // The position, in the list given to fill, of the robot there.
    std::uint32_t robotOrderAt(std::size_t index) const { return robotOrders[index]; }
    // 0: no robot; 1: a robot without a team; otherwise its team's id + 2.
    static std::int32_t teamCode(const GameRobot& robot);

    // What stands on a cell: the object, and for a robot its team code and its position in the list given to fill.
    struct Slot {
        GameObject* object;
        std::int32_t teamCode;
        std::uint32_t order;
    };
    // Calls visit(slot, coord) for every occupied cell within radius of
    // centre, centre excluded, in the order of the coordinate enumeration.
    template <typename Visitor>
    void forEachOccupiedWithin(const Coord& centre, int radius, Visitor&& visit) const;
    // Writes to out the list position of every robot within radius of
    // centre, centre excluded, that is no enemy of a robot of the given team
    // code, and returns their number. out needs room for maxCellsWithin(radius).
    std::size_t collectFriendsWithin(const Coord& centre, int radius, std::int32_t team, std::uint32_t* out) const;
    std::size_t maxCellsWithin(int radius) const;
    // The indexes of the six neighbours of a cell that exist in the grid; -1 for the others.
    void neighbours(std::size_t index, long long (&result)[6]) const;

private:
    static int highestBit(std::uint64_t word) { return 63 - __builtin_clzll(word); }
    static int lowestBit(std::uint64_t word) { return __builtin_ctzll(word); }
    // The bits of a word from bit first on, and up to bit last.
    static std::uint64_t bitsFrom(long long first) { return ~std::uint64_t(0) << (first & 63); }
    static std::uint64_t bitsUpTo(long long last) { return ~std::uint64_t(0) >> (63 - (last & 63)); }

    // Weak, so that a new map that happens to reuse the old one's address is still noticed.
    std::weak_ptr<GameMap> map;
    int cellCount = -1;
    bool usable = false;
    bool everyRobotPlaced = false;
    int firstRow = 0;
    int firstColumn = 0;
    int width = 0;
    int height = 0;
    std::vector<GameCell*> cells;
    std::vector<GameObject*> objects;
    std::vector<std::int32_t> robotTeams;
    std::vector<std::uint32_t> robotOrders;
    std::vector<std::size_t> filled;
    // The slots column by column, as perception reads them: a column of the
    // hexagon in view is then a few neighbouring cache lines.
    std::vector<Slot> columnSlots;
    std::vector<std::size_t> filledColumnSlots;
    // Per column, one bitmap over the rows of the cells holding a robot and
    // one of those holding a base.
    std::size_t wordsPerColumn = 0;
    std::vector<std::uint64_t> robotColumns;
    std::vector<std::uint64_t> baseColumns;
    // Per team code, one bitmap per row over the columns: which cells hold a
    // robot with that code; code 0 stands for any robot.
    std::size_t wordsPerRow = 0;
    std::size_t teamCodes = 0;
    bool anyTeamlessRobot = false;
    std::vector<std::uint64_t> teamRows;
};

template <typename Visitor>
void OccupancyGrid::forEachOccupiedWithin(const Coord& centre, int radius, Visitor&& visit) const
{
    if (radius < 0)
        return;
    const long long r = radius;
    const long long column0 = static_cast<long long>(centre.getCol()) - firstColumn;
    const long long row0 = static_cast<long long>(centre.getRow()) - firstRow;
    const long long dxFirst = std::max(-r, -column0);
    const long long dxLast = std::min(r, width - 1 - column0);
    for (long long dx = dxFirst; dx <= dxLast; ++dx) {
        const long long rowHigh = std::min(row0 + std::min(r, r - dx), static_cast<long long>(height) - 1);
        const long long rowLow = std::max(row0 + std::max(-r, -r - dx), 0LL);
        if (rowLow > rowHigh)
            continue;
        const long long column = column0 + dx;
        const Slot* slots = &columnSlots[static_cast<std::size_t>(column) * static_cast<std::size_t>(height)];
        const std::uint64_t* robotBits = &robotColumns[static_cast<std::size_t>(column) * wordsPerColumn];
        const std::uint64_t* baseBits = &baseColumns[static_cast<std::size_t>(column) * wordsPerColumn];
        // Rows from the highest offset down, as the enumeration goes.
        for (long long w = rowHigh >> 6; w >= rowLow >> 6; --w) {
            std::uint64_t word = robotBits[w] | baseBits[w];
            if (w == rowHigh >> 6)
                word &= bitsUpTo(rowHigh);
            if (w == rowLow >> 6)
                word &= bitsFrom(rowLow);
            if (dx == 0 && w == row0 >> 6)
                word &= ~(std::uint64_t(1) << (row0 & 63));
            while (word) {
                const int bit = highestBit(word);
                word &= ~(std::uint64_t(1) << bit);
                const long long row = w * 64 + bit;
                visit(slots[row],
                      Coord(static_cast<std::int32_t>(column + firstColumn), static_cast<std::int32_t>(row + firstRow)));
            }
        }
    }
}

} // namespace krellix
