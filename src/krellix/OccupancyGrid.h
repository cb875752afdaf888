#pragma once

#include "krellix/Coord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace krellix {

class GameBase;
class GameCell;
class GameMap;
class GameObject;
class GameRobot;

// What stands where during one turn, as flat arrays over the bounding box of
// the map, so that the turn can sweep the cells around a robot with a few
// array reads per cell. Filled from the world's robots and bases (only where
// the map's cell really holds them) after the construction phase; nothing
// moves between then and the end of the turn.
class OccupancyGrid {
public:
    // Lays the grid over the map, again only when the map has changed. False
    // when the map is too sparse for a dense grid; the grid is then unusable.
    bool prepare(const GameMap& map);
    void fill(const std::vector<GameRobot*>& robots, const std::vector<GameBase*>& bases);
    // False when some robot of the last fill was not in its cell (two robots
    // put on one cell): the grid then misses it.
    bool holdsEveryRobot() const { return everyRobotPlaced; }
    std::size_t size() const { return objects.size(); }

    // -1 outside the grid.
    long long indexOf(const Coord& coord) const;
    GameObject* objectAt(std::size_t index) const { return objects[index]; }
    // 0: no robot; 1: a robot without a team; otherwise its team's id + 2.
    std::int32_t robotTeamAt(std::size_t index) const { return robotTeams[index]; }
    static std::int32_t teamCode(const GameRobot& robot);

    // Calls visit(index) for every occupied cell within radius of centre, centre excluded,
    // in the order of the coordinate enumeration.
    template <typename Visitor>
    void forEachOccupiedWithin(const Coord& centre, int radius, Visitor&& visit) const;
    // Calls visit(index) for every cell within radius, centre excluded, that
    // holds a robot that is no enemy of a robot of the given team code, row by row.
    template <typename Visitor>
    void forEachFriendWithin(const Coord& centre, int radius, std::int32_t team, Visitor&& visit) const;
    // The indexes of the six neighbours of a cell that exist in the grid; -1 for the others.
    void neighbours(std::size_t index, long long (&result)[6]) const;

private:
    const GameMap* map = nullptr;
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
    std::vector<std::size_t> filled;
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
        // Rows from the highest offset down, as the enumeration goes.
        const long long rowHigh = std::min(row0 + std::min(r, r - dx), static_cast<long long>(height) - 1);
        const long long rowLow = std::max(row0 + std::max(-r, -r - dx), 0LL);
        const long long column = column0 + dx;
        for (long long row = rowHigh; row >= rowLow; --row) {
            const std::size_t index = static_cast<std::size_t>(row * width + column);
            if (objects[index] && (dx != 0 || row != row0))
                visit(index);
        }
    }
}

template <typename Visitor>
void OccupancyGrid::forEachFriendWithin(const Coord& centre, int radius, std::int32_t team, Visitor&& visit) const
{
    if (radius < 0)
        return;
    const long long r = radius;
    const long long column0 = static_cast<long long>(centre.getCol()) - firstColumn;
    const long long row0 = static_cast<long long>(centre.getRow()) - firstRow;
    const long long dzFirst = std::max(-r, -row0);
    const long long dzLast = std::min(r, height - 1 - row0);
    const std::int32_t* teams = robotTeams.data();
    for (long long dz = dzFirst; dz <= dzLast; ++dz) {
        const long long row = row0 + dz;
        const long long columnFirst = std::max(column0 + std::max(-r, -r - dz), 0LL);
        const long long columnLast = std::min(column0 + std::min(r, r - dz), static_cast<long long>(width) - 1);
        const std::size_t rowStart = static_cast<std::size_t>(row * width);
        for (long long column = columnFirst; column <= columnLast; ++column) {
            const std::int32_t other = teams[rowStart + static_cast<std::size_t>(column)];
            // Robots without a team are nobody's enemy.
            if (other == team || (other != 0 && (other == 1 || team == 1))) {
                if (dz != 0 || column != column0)
                    visit(rowStart + static_cast<std::size_t>(column));
            }
        }
    }
}

} // namespace krellix
