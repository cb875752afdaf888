#include "krellix2d/SelectionMarker.h"

#include "krellix/RobotState.h"
#include "krellix2d/GameField.h"

#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace krellix2d {

namespace {

// Above robots and bases, so that an outline is never hidden under them.
constexpr qreal MARK_Z = 10;

// The six neighbours in the order of their angle on the screen: e, se, sw, w, nw, ne.
const krellix::Coord CORNER_DIRECTIONS[] = {{1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};

} // namespace

SelectionMarker::SelectionMarker(QGraphicsScene* graphicsScene, const GameField* field)
    : graphicsScene(graphicsScene), field(field)
{
    ring = addOutline(QColor(255, 140, 0), Qt::SolidLine, 3);
    QPolygonF hexagon;
    const double radius = field->getRadius() * 1.1;
    for (int k = 0; k < 6; ++k) {
        const double angle = k * M_PI / 3;
        hexagon << QPointF(radius * std::sin(angle), radius * std::cos(angle));
    }
    ring->setPolygon(hexagon);
    viewOutline = addOutline(QColor(40, 40, 40), Qt::DashLine, 2);
    shootOutline = addOutline(QColor(200, 0, 0), Qt::SolidLine, 2);
    transmitOutline = addOutline(QColor(0, 70, 200), Qt::DotLine, 2);
    ranges[0] = {viewOutline, -1};
    ranges[1] = {shootOutline, -1};
    ranges[2] = {transmitOutline, -1};
}

SelectionMarker::~SelectionMarker()
{
    for (QGraphicsPolygonItem* item : {ring, viewOutline, shootOutline, transmitOutline}) {
        if (item->scene() == graphicsScene)
            graphicsScene->removeItem(item);
        delete item;
    }
}

QGraphicsPolygonItem* SelectionMarker::addOutline(const QColor& color, Qt::PenStyle style, qreal width)
{
    QPen pen(color, width, style);
    pen.setCosmetic(true);
    QGraphicsPolygonItem* item = graphicsScene->addPolygon(QPolygonF(), pen, Qt::NoBrush);
    item->setZValue(MARK_Z);
    item->setAcceptedMouseButtons(Qt::NoButton);
    item->setVisible(false);
    return item;
}

QPolygonF SelectionMarker::rangeOutline(std::int32_t distance) const
{
    // The corners lie beyond the corner cells of the ring at this distance,
    // by the share of a neighbour distance that puts each side halfway
    // between that ring and the next.
    const double reach = std::max(distance, 0) + 1 / std::sqrt(3.0);
    const QPointF origin = field->getLayoutPosition(krellix::Coord(0, 0));
    QPolygonF outline;
    for (const krellix::Coord& direction : CORNER_DIRECTIONS)
        outline << (field->getLayoutPosition(direction) - origin) * reach;
    return outline;
}

void SelectionMarker::showRange(Range& range, std::int32_t distance, const QPointF& centre)
{
    if (distance != range.distance) {
        range.item->setPolygon(rangeOutline(distance));
        range.distance = distance;
    }
    range.item->setPos(centre);
    range.item->setVisible(true);
}

void SelectionMarker::show(const krellix::ActiveGameObjectState* state)
{
    const auto* robot = dynamic_cast<const krellix::RobotState*>(state);
    if (!robot) {
        for (Range& range : ranges)
            range.item->setVisible(false);
    }
    if (!state) {
        ring->setVisible(false);
        return;
    }
    const QPointF centre = field->getCentre(state->coord);
    ring->setPos(centre);
    ring->setVisible(true);
    if (!robot)
        return;
    showRange(ranges[0], robot->viewDistance, centre);
    showRange(ranges[1], robot->shootDistance, centre);
    showRange(ranges[2], robot->transmitDistance, centre);
}

} // namespace krellix2d
