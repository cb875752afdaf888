#pragma once

#include "krellix/Coord.h"
#include "krellix/GameInitState.h"

#include <QPointF>

#include <unordered_map>
#include <vector>

class QGraphicsPolygonItem;
class QGraphicsScene;

namespace krellix2d {

// The hexagonal cells of one game, drawn as polygons in the graphics scene.
class GameField {
public:
    GameField(QGraphicsScene* graphicsScene, const krellix::GameInitState& state, float radius);
    ~GameField();
    GameField(const GameField&) = delete;
    GameField& operator=(const GameField&) = delete;

    // Scene position of the cell's centre; (0, 0) for a coordinate that is not a cell.
    QPointF getCentre(const krellix::Coord& coord) const;
    // Where the centre of a cell at this coordinate lies, on the map or not.
    QPointF getLayoutPosition(const krellix::Coord& coord) const;
    // Circumradius of a drawn cell.
    float getRadius() const { return radius; }
    // Centre distance of neighbouring cells.
    float getNeighbourDistance() const;

    const std::vector<krellix::Coord>& getCells() const { return cells; }
    const std::vector<QGraphicsPolygonItem*>& getPolygons() const { return polygons; }

private:
    struct CoordHash {
        std::size_t operator()(const krellix::Coord& coord) const
        {
            return (static_cast<std::size_t>(static_cast<std::uint32_t>(coord.getRow())) << 32) ^
                   static_cast<std::uint32_t>(coord.getCol());
        }
    };

    QGraphicsScene* graphicsScene;
    std::vector<krellix::Coord> cells;
    float radius;
    std::vector<QPointF> centres;
    std::vector<QGraphicsPolygonItem*> polygons;
    // Every item asks for centres several times per frame; a search over the
    // cell list made a 2,000-robot frame on a 100x100 map take seconds.
    std::unordered_map<krellix::Coord, std::size_t, CoordHash> indexOf;
};

} // namespace krellix2d
