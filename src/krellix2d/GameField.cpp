/*
 * Lays out hexagonal cells from the map's axial coordinates and paints them. The constructor
 * removes duplicate cells, sorts them into rows of ascending columns and computes the scene
 * bounds. It also keeps either a dense table over the bounding box, when that box is small enough,
 * or a sorted copy of the cells, and isCell looks up in whichever one exists. paint draws single
 * hexagons when cells are large on screen and whole runs of a row as filled bands when they are
 * small. Both painters use rowsBetween and the sorted columns to visit only cells the exposed
 * rectangle can show.
 */
#include "krellix2d/GameField.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace krellix2d {

namespace {

// Centres are spaced for a slightly larger hexagon than the one drawn, which
// leaves a gap between neighbouring cells.
constexpr float SPACING = 1.15f;
constexpr float SQRT3 = 1.7320508f;

const QColor CELL_OUTLINE(78, 99, 93, 255);
const QColor CELL_FILL(179, 226, 214, 255);

QPointF cellCentre(const krellix::Coord& coord, float radius)
{
    const float spacing = radius * SPACING;
    const float row = static_cast<float>(coord.getRow());
    const float column = static_cast<float>(coord.getCol());
    // x = (column + row / 2) * sqrt(3) * spacing and y = 1.5 * spacing * row. With radius 10,
    // column 1 and row 2 give about (39.8, 34.5).
    return QPointF((row * 0.5f + column) * (SQRT3 * spacing), 1.5f * spacing * row);
}

QPolygonF makeHexagon(float radius)
{
    QPolygonF polygon;
    for (int k = 0; k < 6; ++k) {
        // Corners at multiples of 60 degrees from the y axis give a hexagon with points at top and
        // bottom, matching rows 1.5 spacings apart.
        const float angle = static_cast<float>(k) * 60.0f * 3.14159f / 180.0f;
        polygon << QPointF(radius * std::sin(angle), radius * std::cos(angle));
    }
    return polygon;
}

} // namespace

GameField::GameField(const krellix::GameInitState& state, float radius)
    : cells(state.cells), radius(radius), hexagon(makeHexagon(radius))
{
    if (cells.empty())
        return;
    std::int64_t minRow = cells.front().getRow();
    std::int64_t maxRow = minRow;
    std::int64_t minColumn = cells.front().getCol();
    std::int64_t maxColumn = minColumn;
    for (const krellix::Coord& cell : cells) {
        minRow = std::min<std::int64_t>(minRow, cell.getRow());
        maxRow = std::max<std::int64_t>(maxRow, cell.getRow());
        minColumn = std::min<std::int64_t>(minColumn, cell.getCol());
        maxColumn = std::max<std::int64_t>(maxColumn, cell.getCol());
    }
    const std::int64_t area = (maxRow - minRow + 1) * (maxColumn - minColumn + 1);
    // The table is built only if the bounding box has at most four times as many slots as there
    // are cells, plus 4096. 100 cells spread over a 100 by 100 box give 10000 > 4496, so binary
    // search is used instead.
    if (area <= 4 * static_cast<std::int64_t>(cells.size()) + 4096) {
        firstRow = static_cast<std::int32_t>(minRow);
        firstColumn = static_cast<std::int32_t>(minColumn);
        rowCount = static_cast<std::int32_t>(maxRow - minRow + 1);
        columnCount = static_cast<std::int32_t>(maxColumn - minColumn + 1);
        cellTable.assign(static_cast<std::size_t>(area), false);
    }
    std::vector<krellix::Coord> unique;
    unique.reserve(cells.size());
    for (const krellix::Coord& cell : cells) {
        if (!cellTable.empty()) {
            // A std::vector<bool> element comes back as a reference proxy, so assigning to slot
            // writes into the table.
            auto slot = cellTable[static_cast<std::size_t>(cell.getRow() - firstRow) * columnCount +
                                  static_cast<std::size_t>(cell.getCol() - firstColumn)];
            // Duplicates are caught here only when the table exists; otherwise std::unique below
            // removes them after sorting.
            if (slot)
                continue; // a duplicate coordinate
            slot = true;
        }
        unique.push_back(cell);
    }
    // Row first, the order of rows and of the cells in them; a map lists its cells so already.
    if (!std::is_sorted(unique.begin(), unique.end()))
        std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    if (cellTable.empty())
        sortedCells = unique;
    for (const krellix::Coord& cell : unique) {
        // unique is sorted, so the cells of a row are adjacent and its columns arrive in ascending
        // order.
        if (rows.empty() || rows.back().row != cell.getRow())
            rows.push_back(Row{cell.getRow(), {}});
        rows.back().columns.push_back(cell.getCol());
    }
    const QRectF hexagonBounds = hexagon.boundingRect();
    // Within a row the first and last columns lie furthest left and right, so these two hexagons
    // per row bound the whole field.
    for (const Row& row : rows) {
        bounds |= hexagonBounds.translated(cellCentre(krellix::Coord(row.columns.front(), row.row), radius));
        bounds |= hexagonBounds.translated(cellCentre(krellix::Coord(row.columns.back(), row.row), radius));
    }
}

bool GameField::isCell(const krellix::Coord& coord) const
{
    if (!cellTable.empty()) {
        // The 64-bit subtraction cannot overflow for coordinates far from the table.
        const std::int64_t row = static_cast<std::int64_t>(coord.getRow()) - firstRow;
        const std::int64_t column = static_cast<std::int64_t>(coord.getCol()) - firstColumn;
        return row >= 0 && row < rowCount && column >= 0 && column < columnCount &&
               cellTable[static_cast<std::size_t>(row * columnCount + column)];
    }
    return std::binary_search(sortedCells.begin(), sortedCells.end(), coord);
}

QPointF GameField::getLayoutPosition(const krellix::Coord& coord) const
{
    return cellCentre(coord, radius);
}

float GameField::getNeighbourDistance() const
{
    return radius * SPACING * SQRT3;
}

QPointF GameField::getCentre(const krellix::Coord& coord) const
{
    // A coordinate that is not a cell of the field gives the origin.
    return isCell(coord) ? cellCentre(coord, radius) : QPointF(0, 0);
}

std::optional<krellix::Coord> GameField::cellAt(const QPointF& scenePos) const
{
    // The axial coordinate of the position, rounded to the nearest cell
    // centre in cube coordinates (the rounding of hexagonal grids).
    const double spacing = radius * SPACING;
    // Inverts cellCentre to get fractional row and column.
    const double row = scenePos.y() / (1.5 * spacing);
    const double column = scenePos.x() / (SQRT3 * spacing) - row / 2;
    const double third = -row - column;
    double roundedRow = std::round(row);
    double roundedColumn = std::round(column);
    const double roundedThird = std::round(third);
    const double rowError = std::abs(roundedRow - row);
    const double columnError = std::abs(roundedColumn - column);
    const double thirdError = std::abs(roundedThird - third);
    // Cube rounding recomputes the component with the largest rounding error from the other two,
    // so that the three still sum to zero.
    if (columnError > rowError && columnError > thirdError)
        roundedColumn = -roundedRow - roundedThird;
    else if (rowError > thirdError)
        roundedRow = -roundedColumn - roundedThird;
    // Keeps the casts to 32-bit integers below within range.
    if (std::abs(roundedRow) > 2e9 || std::abs(roundedColumn) > 2e9)
        return std::nullopt;
    const krellix::Coord coord(static_cast<std::int32_t>(roundedColumn), static_cast<std::int32_t>(roundedRow));
    if (!contains(coord))
        return std::nullopt;
    return coord;
}

std::pair<std::size_t, std::size_t> GameField::rowsBetween(qreal top, qreal bottom) const
{
    const qreal rowHeight = 1.5 * radius * SPACING;
    // The radius of margin takes in rows whose hexagons reach into the band though their centres
    // lie outside it. With radius 10 (row height 17.25) and top 100, the first row is 6.
    const auto first = std::lower_bound(rows.begin(), rows.end(), (top - radius) / rowHeight,
                                        [](const Row& row, qreal y) { return row.row < y; });
    const auto last = std::upper_bound(rows.begin(), rows.end(), (bottom + radius) / rowHeight,
                                       [](qreal y, const Row& row) { return y < row.row; });
    return {static_cast<std::size_t>(first - rows.begin()),
            static_cast<std::size_t>(std::max(first, last) - rows.begin())};
}

void GameField::paint(QPainter& painter, const QRectF& exposed) const
{
    const qreal scale = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter.worldTransform());
    // Compares the cell radius in device pixels with the threshold.
    if (radius * scale < ROWS_BELOW_PIXELS)
        paintRows(painter, exposed);
    else
        paintCells(painter, exposed);
}

void GameField::paintCells(QPainter& painter, const QRectF& exposed) const
{
    painter.setPen(QPen(CELL_OUTLINE, 1));
    painter.setBrush(CELL_FILL);
    const qreal columnWidth = SQRT3 * radius * SPACING;
    const auto [first, last] = rowsBetween(exposed.top(), exposed.bottom());
    QPolygonF placed(hexagon.size());
    for (std::size_t r = first; r < last; ++r) {
        const Row& row = rows[r];
        // A cell's x depends on column + row / 2, so the column bounds are shifted by half the
        // row.
        const qreal shift = row.row * 0.5;
        const auto from =
            std::lower_bound(row.columns.begin(), row.columns.end(), (exposed.left() - radius) / columnWidth - shift);
        const auto to =
            std::upper_bound(row.columns.begin(), row.columns.end(), (exposed.right() + radius) / columnWidth - shift);
        for (auto column = from; column < to; ++column) {
            const QPointF centre = cellCentre(krellix::Coord(*column, row.row), radius);
            // The hexagon is moved into one reused polygon instead of building a new one for every
            // cell.
            for (int k = 0; k < hexagon.size(); ++k)
                placed[k] = hexagon[k] + centre;
            painter.drawPolygon(placed);
        }
    }
}

// Zoomed far out a cell is a few pixels and its outline less than one: each
// run of neighbouring cells of a row is filled as one band.
void GameField::paintRows(QPainter& painter, const QRectF& exposed) const
{
    const qreal halfWidth = SQRT3 * radius * SPACING / 2;
    const qreal halfHeight = 0.75 * radius * SPACING;
    // Smoothed edges would leave a faint seam between neighbouring rows.
    const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto [first, last] = rowsBetween(exposed.top(), exposed.bottom());
    for (std::size_t r = first; r < last; ++r) {
        const Row& row = rows[r];
        std::size_t start = 0;
        for (std::size_t i = 1; i <= row.columns.size(); ++i) {
            // Cuts the sorted columns into runs of consecutive numbers; i goes one past the end so
            // that the last run is drawn too. Columns 3, 4, 5 and 8 give the bands 3 to 5 and 8.
            if (i < row.columns.size() && row.columns[i] == row.columns[i - 1] + 1)
                continue;
            const QPointF left = cellCentre(krellix::Coord(row.columns[start], row.row), radius);
            const QPointF right = cellCentre(krellix::Coord(row.columns[i - 1], row.row), radius);
            // Each band spans from the left edge of its first hexagon to the right edge of its
            // last. It is 1.5 spacings high, so neighbouring rows meet without a gap.
            painter.fillRect(QRectF(QPointF(left.x() - halfWidth, left.y() - halfHeight),
                                    QPointF(right.x() + halfWidth, right.y() + halfHeight)),
                             CELL_FILL);
            start = i;
        }
    }
    // Gives back the caller's smoothing hint.
    painter.setRenderHint(QPainter::Antialiasing, smooth);
}

} // namespace krellix2d
