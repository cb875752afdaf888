#include "krellix2d/GameField.h"

#include <QBrush>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPen>
#include <QPolygonF>

#include <cmath>

namespace krellix2d {

namespace {

// Centres are spaced for a slightly larger hexagon than the one drawn, which
// leaves a gap between neighbouring cells.
constexpr float SPACING = 1.15f;
constexpr float SQRT3 = 1.7320508f;

QPointF cellCentre(const krellix::Coord& coord, float radius)
{
    const float spacing = radius * SPACING;
    const float row = static_cast<float>(coord.getRow());
    const float column = static_cast<float>(coord.getCol());
    return QPointF((row * 0.5f + column) * (SQRT3 * spacing), 1.5f * spacing * row);
}

QPolygonF hexagon(float radius)
{
    QPolygonF polygon;
    for (int k = 0; k < 6; ++k) {
        const float angle = static_cast<float>(k) * 60.0f * 3.14159f / 180.0f;
        polygon << QPointF(radius * std::sin(angle), radius * std::cos(angle));
    }
    return polygon;
}

} // namespace

GameField::GameField(QGraphicsScene* graphicsScene, const krellix::GameInitState& state, float radius)
    : graphicsScene(graphicsScene), cells(state.cells), radius(radius)
{
    centres.reserve(cells.size());
    indexOf.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        centres.push_back(cellCentre(cells[i], radius));
        indexOf.emplace(cells[i], i); // the first of duplicate coordinates wins
    }

    const QPolygonF shape = hexagon(radius);
    const QPen pen(QColor(78, 99, 93, 255), 1);
    const QBrush brush(QColor(179, 226, 214, 255));
    polygons.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        QGraphicsPolygonItem* polygon = graphicsScene->addPolygon(shape, pen, brush);
        polygon->setPos(centres[i]);
        polygon->setToolTip(QString::fromStdString(krellix::coordToString(cells[i])));
        polygons.push_back(polygon);
    }
}

GameField::~GameField()
{
    for (QGraphicsPolygonItem* polygon : polygons) {
        if (polygon->scene() == graphicsScene)
            graphicsScene->removeItem(polygon);
        delete polygon;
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

} // namespace krellix2d
