#include "krellix2d/GameField.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <map>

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
    return QPointF((row * 0.5f + column) * (SQRT3 * spacing), 1.5f * spacing * row);
}

QPolygonF makeHexagon(float radius)
{
    QPolygonF polygon;
    for (int k = 0; k < 6; ++k) {
        const float angle = static_cast<float>(k) * 60.0f * 3.14159f / 180.0f;
        polygon << QPointF(radius * std::sin(angle), radius * std::cos(angle));
    }
    return polygon;
}

} // namespace

GameField::GameField(const krellix::GameInitState& state, float radius)
    : cells(state.cells), radius(radius), hexagon(makeHexagon(radius))
{
    centres.reserve(cells.size());
    indexOf.reserve(cells.size());
    std::map<std::int32_t, std::vector<std::int32_t>> byRow;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        centres.push_back(cellCentre(cells[i], radius));
        if (indexOf.emplace(cells[i], i).second) // the first of duplicate coordinates wins
            byRow[cells[i].getRow()].push_back(cells[i].getCol());
        bounds |= hexagon.boundingRect().translated(centres.back());
    }
    for (auto& [row, columns] : byRow) {
        std::sort(columns.begin(), columns.end());
        rows.push_back(Row{row, std::move(columns)});
    }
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
    const auto found = indexOf.find(coord);
    return found == indexOf.end() ? QPointF(0, 0) : centres[found->second];
}

std::optional<krellix::Coord> GameField::cellAt(const QPointF& scenePos) const
{
    // The axial coordinate of the position, rounded to the nearest cell
    // centre in cube coordinates (the rounding of hexagonal grids).
    const double spacing = radius * SPACING;
    const double row = scenePos.y() / (1.5 * spacing);
    const double column = scenePos.x() / (SQRT3 * spacing) - row / 2;
    const double third = -row - column;
    double roundedRow = std::round(row);
    double roundedColumn = std::round(column);
    const double roundedThird = std::round(third);
    const double rowError = std::abs(roundedRow - row);
    const double columnError = std::abs(roundedColumn - column);
    const double thirdError = std::abs(roundedThird - third);
    if (columnError > rowError && columnError > thirdError)
        roundedColumn = -roundedRow - roundedThird;
    else if (rowError > thirdError)
        roundedRow = -roundedColumn - roundedThird;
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
        const qreal shift = row.row * 0.5;
        const auto from =
            std::lower_bound(row.columns.begin(), row.columns.end(), (exposed.left() - radius) / columnWidth - shift);
        const auto to =
            std::upper_bound(row.columns.begin(), row.columns.end(), (exposed.right() + radius) / columnWidth - shift);
        for (auto column = from; column < to; ++column) {
            const QPointF centre = cellCentre(krellix::Coord(*column, row.row), radius);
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
            if (i < row.columns.size() && row.columns[i] == row.columns[i - 1] + 1)
                continue;
            const QPointF left = cellCentre(krellix::Coord(row.columns[start], row.row), radius);
            const QPointF right = cellCentre(krellix::Coord(row.columns[i - 1], row.row), radius);
            painter.fillRect(QRectF(QPointF(left.x() - halfWidth, left.y() - halfHeight),
                                    QPointF(right.x() + halfWidth, right.y() + halfHeight)),
                             CELL_FILL);
            start = i;
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, smooth);
}

} // namespace krellix2d
