#include "krellix2d/RobotItem.h"

#include "krellix/RobotState.h"
#include "krellix2d/Environment.h"

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPen>
#include <QPolygonF>

#include <cmath>

namespace krellix2d {

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString coordText(const krellix::Coord& coord)
{
    return QString::fromStdString(krellix::coordToString(coord));
}

} // namespace

RobotItem::RobotItem(QGraphicsScene* graphicsScene, Environment* env, float size)
    : ActiveItem(graphicsScene, env, size)
{
}

QGraphicsItem* RobotItem::createItem()
{
    QGraphicsItem* created = ActiveItem::createItem();
    shootMarker = new QGraphicsPolygonItem(shape);
    shootMarker->setPen(QPen(Qt::black));
    return created;
}

QAbstractGraphicsShapeItem* RobotItem::createShape()
{
    return graphicsScene->addEllipse(-size / 2, -size / 2, size, size);
}

void RobotItem::update(const krellix::ActiveGameObjectState* state)
{
    ActiveItem::update(state);

    const auto* robot = dynamic_cast<const krellix::RobotState*>(state);
    if (!robot)
        return;
    shootMarker->setVisible(robot->shooting);
    if (!robot->shooting)
        return;

    const QPointF from = env->getCellPosition(robot->coord);
    const QPointF to = env->getCellPosition(robot->shootCoord);
    const QPointF d = to - from;
    float nx = static_cast<float>(d.y());
    float ny = static_cast<float>(-d.x());
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length > 0) {
        nx /= length;
        ny /= length;
    }
    const QPointF n(nx, ny);
    shootMarker->setPolygon(QPolygonF({3 * n, d, -3 * n}));
    shootMarker->setBrush(QBrush(env->getTeamColor(robot->teamId)));
}

QString RobotItem::getToolTip(const krellix::ActiveGameObjectState* state)
{
    QString text = ActiveItem::getToolTip(state);
    const auto* robot = dynamic_cast<const krellix::RobotState*>(state);
    if (!robot)
        return text;
    text += QLatin1Char('\n');
    if (robot->moving)
        text += QStringLiteral("Move coord: ") + coordText(robot->moveCoord) + QLatin1Char('\n');
    if (robot->shooting)
        text += QStringLiteral("Shoot coord: ") + coordText(robot->shootCoord) + QLatin1Char('\n');
    text += QStringLiteral("Is transmitting: ") + yesNo(robot->transmitting);
    text += QStringLiteral("\nView distance: ") + QString::number(robot->viewDistance);
    text += QStringLiteral("\nShoot distance: ") + QString::number(robot->shootDistance);
    text += QStringLiteral("\nTransmit distance: ") + QString::number(robot->transmitDistance);
    return text;
}

} // namespace krellix2d
