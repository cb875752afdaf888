/*
 * Keeps cells in a Coord-ordered tree and derives a flat list and a dense row-span index from it
 * lazily. Any addCell marks the derived data stale, and the next lookup rebuilds it. A map too
 * sparse for the dense index falls back to tree lookups. Placement goes through GameCell, which
 * updates the object's coordinate. Range queries clip the hexagon enumeration to the bounding box
 * of the cells.
 */
#include "krellix/GameMap.h"

#include "krellix/GameObject.h"
#include "krellix/Random.h"

#include <algorithm>
#include <stdexcept>

namespace krellix {

GameCell* GameMap::addCell(const Coord& coord)
{
    auto found = cells.find(coord);
    // A duplicate coordinate returns the existing cell and leaves the index valid.
    if (found != cells.end())
        return found->second.get();
    GameCell* cell = cells.emplace(coord, std::make_shared<GameCell>(coord)).first->second.get();
    indexValid = false;
    return cell;
}

void GameMap::rebuildIndex() const
{
    rows.clear();
    grid.clear();
    cellsInOrder.clear();
    cellsInOrder.reserve(cells.size());
    for (const auto& entry : cells)
        cellsInOrder.push_back(entry.second.get());

    // The index is marked valid even when unusable, so a sparse map does not rebuild on every
    // lookup.
    indexValid = true;
    indexUsable = false;
    if (cells.empty())
        return;

    // The tree orders by row first, so its ends give the row range. Columns need a full scan.
    firstRow = cells.begin()->first.getRow();
    lastRow = cells.rbegin()->first.getRow();
    firstColumn = lastColumn = cells.begin()->first.getCol();
    for (const GameCell* cell : cellsInOrder) {
        firstColumn = std::min(firstColumn, cell->getCoord().getCol());
        lastColumn = std::max(lastColumn, cell->getCoord().getCol());
    }
    const long long rowCount = static_cast<long long>(lastRow) - firstRow + 1;
    // A sparse map would waste memory on a dense index; it keeps the tree lookup.
    const long long limit = 4 * static_cast<long long>(cells.size()) + 64;
    if (rowCount > limit)
        return;
    rows.assign(static_cast<std::size_t>(rowCount), RowSpan{});

    long long slots = 0;
    for (auto it = cells.begin(); it != cells.end();) {
        const int row = it->first.getRow();
        const int firstColumn = it->first.getCol();
        int lastColumn = firstColumn;
        // This groups the run of entries sharing a row. The span runs from its first column to its
        // last, so gaps become null slots: columns 2, 3 and 7 give firstColumn 2 and 6 slots. Rows
        // without cells keep columnCount 0, and lookups in them find nothing.
        while (it != cells.end() && it->first.getRow() == row) {
            lastColumn = it->first.getCol();
            ++it;
        }
        RowSpan& span = rows[static_cast<std::size_t>(row - firstRow)];
        span.firstColumn = firstColumn;
        span.columnCount = lastColumn - firstColumn + 1;
        span.offset = static_cast<std::size_t>(slots);
        slots += span.columnCount;
        // Once the total slot count passes the limit, the dense index is dropped and lookups use
        // the tree.
        if (slots > limit) {
            rows.clear();
            return;
        }
    }
    grid.assign(static_cast<std::size_t>(slots), nullptr);
    for (const auto& entry : cells) {
        const RowSpan& span = rows[static_cast<std::size_t>(entry.first.getRow() - firstRow)];
        grid[span.offset + static_cast<std::size_t>(entry.first.getCol() - span.firstColumn)] = entry.second.get();
    }
    indexUsable = true;
}

GameCell* GameMap::cellAt(int row, int column) const
{
    if (!indexUsable) {
        // Coord takes the column before the row.
        auto found = cells.find(Coord(column, row));
        return found == cells.end() ? nullptr : found->second.get();
    }
    const long long rowIndex = static_cast<long long>(row) - firstRow;
    if (rowIndex < 0 || rowIndex >= static_cast<long long>(rows.size()))
        return nullptr;
    const RowSpan& span = rows[static_cast<std::size_t>(rowIndex)];
    const long long columnIndex = static_cast<long long>(column) - span.firstColumn;
    if (columnIndex < 0 || columnIndex >= span.columnCount)
        return nullptr;
    return grid[span.offset + static_cast<std::size_t>(columnIndex)];
}

GameCell* GameMap::getCell(const Coord& coord) const
{
    if (!indexValid)
        rebuildIndex();
    return cellAt(coord.getRow(), coord.getCol());
}

void GameMap::placeObject(GameObject* object, const Coord& coord)
{
    // A coordinate off the map places nothing and leaves the object's coordinate unchanged.
    if (GameCell* cell = getCell(coord))
        cell->setObject(object);
}

void GameMap::moveObject(GameObject* object, const Coord& coord)
{
    // The old cell is cleared only while it still holds this object, so another occupant there is
    // not lost.
    GameCell* current = getCell(object->getCoord());
    if (current && current->getObject() == object)
        current->clearObject();
    placeObject(object, coord);
}

void GameMap::removeObject(GameObject* object)
{
    if (GameCell* cell = getCell(object->getCoord()))
        cell->clearObject();
}

GameCell* GameMap::findFreeNeighbour(const Coord& coord) const
{
    for (int direction : NEIGHBOUR_ORDER) {
        GameCell* cell = getCell(coord.atDirection(direction));
        if (cell && cell->isFree())
            return cell;
    }
    return nullptr;
}

bool GameMap::isAreaOnMap(const Coord& coord, int radius) const
{
    bool allPresent = true;
    forEachCoordWithin(coord, radius, [this, &allPresent](const Coord& c) {
        // After the first missing cell, the remaining coordinates are still visited, but no
        // further lookups are made.
        if (allPresent && !getCell(c))
            allPresent = false;
    });
    return allPresent;
}

std::vector<Coord> GameMap::getAllCoords() const
{
    std::vector<Coord> result;
    result.reserve(cells.size());
    for (const auto& entry : cells)
        result.push_back(entry.first);
    return result;
}

std::vector<GameCell*> GameMap::getCellsWithin(const Coord& coord, int radius) const
{
    std::vector<GameCell*> result;
    if (radius >= 0) {
        const unsigned long long r = static_cast<unsigned long long>(radius);
        // 3r(r+1)+1 is the number of coordinates within radius r; r=2 gives 19. The reserve is
        // capped at the cell count.
        result.reserve(static_cast<std::size_t>(std::min<unsigned long long>(3 * r * (r + 1) + 1, cells.size())));
    }
    getCellsWithin(coord, radius, result);
    return result;
}

// The enumeration of coordsWithin, restricted to the bounding box of the
// cells: a radius from a configuration file may be far larger than the map.
void GameMap::getCellsWithin(const Coord& coord, int radius, std::vector<GameCell*>& out) const
{
    if (radius < 0)
        return;
    if (!indexValid)
        rebuildIndex();
    if (cells.empty())
        return;
    const long long r = radius;
    const long long centreRow = coord.getRow();
    const long long centreColumn = coord.getCol();
    const long long dxFirst = std::max(-r, firstColumn - centreColumn);
    const long long dxLast = std::min(r, lastColumn - centreColumn);
    for (long long dx = dxFirst; dx <= dxLast; ++dx) {
        // Within one column the rows descend: row = centreRow - dx - dy.
        const long long dyFirst = std::max({-r, -dx - r, centreRow - dx - lastRow});
        const long long dyLast = std::min({r, -dx + r, centreRow - dx - firstRow});
        const int column = static_cast<int>(centreColumn + dx);
        for (long long dy = dyFirst; dy <= dyLast; ++dy)
            if (GameCell* cell = cellAt(static_cast<int>(centreRow - dx - dy), column))
                out.push_back(cell);
    }
}

namespace {
// One draw reaches 32768 cells; larger maps combine two, so that every cell
// can be chosen. Maps up to that size draw exactly as before.
std::size_t randomCellIndex(int count)
{
    constexpr int drawRange = RANDOM_MAX + 1;
    if (count <= drawRange)
        return static_cast<std::size_t>(nextRandom() % count);
    // For example, with count 50000 the draw is (high*32768 + low) % 50000.
    const long long high = nextRandom();
    return static_cast<std::size_t>((high * drawRange + nextRandom()) % count);
}
} // namespace

GameCell* GameMap::getRandomFreeCell() const
{
    if (!indexValid)
        rebuildIndex();
    const int count = getCellCount();
    // An empty map makes no attempts and throws at once.
    for (int attempt = 0; attempt < count; ++attempt) {
        GameCell* cell = cellsInOrder[randomCellIndex(count)];
        if (cell->isFree())
            return cell;
    }
    throw std::runtime_error("Can't find free cell");
}

} // namespace krellix
