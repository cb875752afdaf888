#include "krellix/OccupancyGrid.h"

#include "krellix/GameBase.h"
#include "krellix/GameMap.h"
#include "krellix/GameRobot.h"
#include "krellix/Team.h"

#include <algorithm>

namespace krellix {

bool OccupancyGrid::prepare(const GameMap& newMap)
{
    if (map == &newMap && cellCount == newMap.getCellCount())
        return usable;
    map = &newMap;
    cellCount = newMap.getCellCount();
    usable = false;
    cells.clear();
    objects.clear();
    robotTeams.clear();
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
    const long long area = (static_cast<long long>(lastRow) - firstRow + 1) *
                           (static_cast<long long>(lastColumn) - firstColumn + 1);
    // A rectangular map fills about half its box; a sparse one keeps the map's own lookups.
    if (area > 4 * static_cast<long long>(coords.size()) + 4096)
        return false;
    width = lastColumn - firstColumn + 1;
    height = lastRow - firstRow + 1;
    cells.assign(static_cast<std::size_t>(area), nullptr);
    objects.assign(static_cast<std::size_t>(area), nullptr);
    robotTeams.assign(static_cast<std::size_t>(area), 0);
    for (const Coord& coord : coords)
        cells[static_cast<std::size_t>(indexOf(coord))] = newMap.getCell(coord);
    usable = true;
    return true;
}

long long OccupancyGrid::indexOf(const Coord& coord) const
{
    const long long row = static_cast<long long>(coord.getRow()) - firstRow;
    const long long column = static_cast<long long>(coord.getCol()) - firstColumn;
    if (row < 0 || row >= height || column < 0 || column >= width)
        return -1;
    return row * width + column;
}

std::int32_t OccupancyGrid::teamCode(const GameRobot& robot)
{
    const Team* team = robot.getTeam();
    return team ? team->getId() + 2 : 1;
}

void OccupancyGrid::fill(const std::vector<GameRobot*>& robots, const std::vector<GameBase*>& bases)
{
    for (std::size_t index : filled) {
        objects[index] = nullptr;
        robotTeams[index] = 0;
    }
    filled.clear();
    auto place = [this](GameObject* object) {
        const long long index = indexOf(object->getCoord());
        if (index < 0 || !cells[static_cast<std::size_t>(index)] ||
            cells[static_cast<std::size_t>(index)]->getObject() != object)
            return -1LL;
        objects[static_cast<std::size_t>(index)] = object;
        filled.push_back(static_cast<std::size_t>(index));
        return index;
    };
    for (GameBase* base : bases)
        place(base);
    everyRobotPlaced = true;
    for (GameRobot* robot : robots) {
        const long long index = place(robot);
        if (index >= 0)
            robotTeams[static_cast<std::size_t>(index)] = teamCode(*robot);
        else
            everyRobotPlaced = false;
    }
}

void OccupancyGrid::neighbours(std::size_t index, long long (&result)[6]) const
{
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
