#pragma once

#include "krellix/Coord.h"
#include "krellix/GameCell.h"

#include <map>
#include <memory>
#include <vector>

namespace krellix {

class GameObject;

// The set of cells a game is played on. Cells are kept in map order (row,
// then column); lookups go through a per-row index so that a range query
// costs a few array reads per coordinate rather than a tree walk.
class GameMap {
public:
    GameMap() = default;
    virtual ~GameMap() = default;
    GameMap(const GameMap&) = delete;
    GameMap& operator=(const GameMap&) = delete;

    // Returns the existing cell, or a new empty one.
    GameCell* addCell(const Coord& coord);
    GameCell* getCell(const Coord& coord) const;
    bool hasCell(const Coord& coord) const { return getCell(coord) != nullptr; }
    int getCellCount() const { return static_cast<int>(cells.size()); }

    void placeObject(GameObject* object, const Coord& coord);
    void moveObject(GameObject* object, const Coord& coord);
    void removeObject(GameObject* object);

    // First existing free neighbour in the order ne, e, se, sw, w, nw.
    GameCell* findFreeNeighbour(const Coord& coord) const;
    bool isAreaOnMap(const Coord& coord, int radius) const;
    std::vector<Coord> getAllCoords() const;

    // Existing cells within radius, in the order of the coordinate enumeration.
    std::vector<GameCell*> getCellsWithin(const Coord& coord, int radius) const;
    // The same, appended to out, for callers that reuse a buffer.
    void getCellsWithin(const Coord& coord, int radius, std::vector<GameCell*>& out) const;

    // Up to getCellCount() draws of the thread's generator; throws "Can't find free cell".
    GameCell* getRandomFreeCell() const;

private:
    struct RowSpan {
        int firstColumn = 0;
        int columnCount = 0;
        std::size_t offset = 0;
    };

    void rebuildIndex() const;
    // The index must be valid.
    GameCell* cellAt(int row, int column) const;

    std::map<Coord, std::shared_ptr<GameCell>> cells;

    // Derived from cells; rebuilt on the first lookup after a cell was added.
    mutable bool indexValid = false;
    mutable bool indexUsable = false;
    // Bounding box of all cells.
    mutable int firstRow = 0;
    mutable int lastRow = 0;
    mutable int firstColumn = 0;
    mutable int lastColumn = 0;
    mutable std::vector<RowSpan> rows;
    mutable std::vector<GameCell*> grid;
    mutable std::vector<GameCell*> cellsInOrder;
};

} // namespace krellix
