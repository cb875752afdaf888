/*
 * Draws a robot as a circle with a triangle child that points at the cell it shoots. It restyles
 * both on each update from a RobotState and builds the robot's tooltip text. update and getToolTip
 * first run ActiveItem's common part, then add the robot details. For a state that is not a
 * RobotState, they add nothing further.
 */
#include "krellix2d/RobotItem.h"

#include "krellix/RobotState.h"
#include "krellix2d/Environment.h"
#include "krellix2d/TextBuilder.h"

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPen>
#include <QPolygonF>

#include <cmath>

namespace krellix2d {

QString RobotItem::describeWorkUsed(const krellix::RobotState& robot)
{
    // A negative workUsed means no count is known; 1 gives "1 step", and 5 with the budget
    // exceeded gives "5 steps, budget used up".
    if (robot.workUsed < 0)
        return QStringLiteral("unknown");
    TextBuilder text(40);
    text << robot.workUsed << QLatin1String(robot.workUsed == 1 ? " step" : " steps");
    if (robot.budgetExceeded)
        text << QLatin1String(", budget used up");
    return text.take();
}

RobotItem::RobotItem(QGraphicsScene* graphicsScene, Environment* env, float size) : ActiveItem(graphicsScene, env, size)
{
}

QGraphicsItem* RobotItem::createItem()
{
    QGraphicsItem* created = ActiveItem::createItem();
    // Built with shape as its parent item, so the marker moves with the circle and its polygon is
    // in the circle's coordinates, with the robot's centre at the origin.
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
    // A robot whose program used up its budget this turn wears a red ring.
    static const QPen normalPen;
    static const QPen budgetPen(QColor(220, 0, 0), 3);
    const QPen& pen = robot->budgetExceeded ? budgetPen : normalPen;
    // The pen is set only when it changes, which spares the item a repaint on every frame.
    if (shape->pen() != pen)
        shape->setPen(pen);
    shootMarker->setVisible(robot->shooting);
    if (!robot->shooting)
        return;

    const QPointF from = env->getCellPosition(robot->coord);
    const QPointF to = env->getCellPosition(robot->shootCoord);
    const QPointF d = to - from;
    // n is the normal of d, scaled to unit length. For d = (80, 0) it is (0, -1), giving the
    // points (0, -3), (80, 0) and (0, 3): a base 6 wide at the centre, with the tip at the target.
    // When robot and target share a cell, d and n stay zero.
    float nx = static_cast<float>(d.y());
    float ny = static_cast<float>(-d.x());
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length > 0) {
        nx /= length;
        ny /= length;
    }
    const QPointF n(nx, ny);
    shootMarker->setPolygon(QPolygonF({3 * n, d, -3 * n}));
    setSolidBrush(shootMarker, env->getTeamColor(robot->teamId));
}

QString RobotItem::getToolTip(const krellix::ActiveGameObjectState* state)
{
    TextBuilder text(400);
    appendToolTip(text, state);
    const auto* robot = dynamic_cast<const krellix::RobotState*>(state);
    if (!robot)
        return text.take();
    text << QLatin1String("\n");
    if (robot->moving)
        text << QLatin1String("Move coord: ") << robot->moveCoord << QLatin1String("\n");
    if (robot->shooting)
        text << QLatin1String("Shoot coord: ") << robot->shootCoord << QLatin1String("\n");
    text << QLatin1String("Is transmitting: ") << (robot->transmitting ? QLatin1String("yes") : QLatin1String("no"))
         << QLatin1String("\nView distance: ") << robot->viewDistance         //
         << QLatin1String("\nShoot distance: ") << robot->shootDistance       //
         << QLatin1String("\nTransmit distance: ") << robot->transmitDistance //
         << QLatin1String("\nWork used: ") << describeWorkUsed(*robot);
    if (!robot->debugText.empty())
        text << QLatin1String("\nDebug text: ")
             << QString::fromUtf8(robot->debugText.data(), static_cast<int>(robot->debugText.size()));
    return text.take();
}

} // namespace krellix2d
