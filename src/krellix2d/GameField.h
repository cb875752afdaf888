#pragma once

#include "krellix/Coord.h"
#include "krellix/GameInitState.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace krellix2d {

// The hexagonal cells of one game: where each lies in the scene, which cell
// a scene position falls in, and their drawing. The field does not change
// during a game, so it is drawn as the view's cached background, only the
// cells in sight, and zoomed far out as whole rows instead of cells too
// small to tell apart.
class GameField {
public:
    GameField(const krellix::GameInitState& state, float radius);

    // Scene position of the cell's centre; (0, 0) for a coordinate that is not a cell.
    QPointF getCentre(const krellix::Coord& coord) const;
    // Where the centre of a cell at this coordinate lies, on the map or not.
    QPointF getLayoutPosition(const krellix::Coord& coord) const;
    // The cell whose spacing hexagon holds the position, if it is a cell of the map.
    std::optional<krellix::Coord> cellAt(const QPointF& scenePos) const;
    bool contains(const krellix::Coord& coord) const { return isCell(coord); }
    // Circumradius of a drawn cell.
    float getRadius() const { return radius; }
    // Centre distance of neighbouring cells.
    float getNeighbourDistance() const;
    // The drawn cell around (0, 0): a corner straight down.
    const QPolygonF& getHexagon() const { return hexagon; }
    // Every cell drawn whole.
    QRectF getBounds() const { return bounds; }
    const std::vector<krellix::Coord>& getCells() const { return cells; }

    // Draws the cells that meet the rectangle (scene coordinates).
    void paint(QPainter& painter, const QRectF& exposed) const;

    // On-screen circumradius, in pixels, below which rows are drawn instead of cells.
    static constexpr qreal ROWS_BELOW_PIXELS = 2.5;

private:
    // The cells of one row of the map, by column.
    struct Row {
        std::int32_t row;
        std::vector<std::int32_t> columns;
    };

    void paintCells(QPainter& painter, const QRectF& exposed) const;
    void paintRows(QPainter& painter, const QRectF& exposed) const;
    // Rows whose cells may meet the band from top to bottom.
    std::pair<std::size_t, std::size_t> rowsBetween(qreal top, qreal bottom) const;

    // Whether a coordinate is a cell: every object of every frame asks, so a
    // table over the cells' bounding box (the map's own shape keeps it
    // small), or a sorted list for scattered cells.
    bool isCell(const krellix::Coord& coord) const;

    std::vector<krellix::Coord> cells;
    float radius;
    std::int32_t firstRow = 0;
    std::int32_t firstColumn = 0;
    std::int32_t columnCount = 0;
    std::int32_t rowCount = 0;
    std::vector<bool> cellTable;
    std::vector<krellix::Coord> sortedCells;
    std::vector<Row> rows;
    QPolygonF hexagon;
    QRectF bounds;
};

} // namespace krellix2d
