/*
 * Draws robots and bases with QPainter from shapes centred on the origin, each translated to the
 * object's centre. paintRobot and paintBase set the pen and brush for each part and draw from back
 * to front. For a robot, the budget ring comes first and the shot triangle last. The bar, colour
 * and triangle helpers are static and depend only on the snapshot passed in.
 */
#include "krellix2d/ObjectLook.h"

#include <QBrush>
#include <QPainter>

#include <cmath>

namespace krellix2d {

namespace {

const qreal ROBOT_PEN_WIDTH = 1;
const qreal BASE_PEN_WIDTH = 2;
const qreal RING_WIDTH = 3;
const qreal RING_EDGE_WIDTH = 5.5;
const QColor RING_COLOR(220, 0, 0);

} // namespace

ObjectLook::ObjectLook(qreal robotDiameter, qreal baseSide)
    : robotShape(-robotDiameter / 2, -robotDiameter / 2, robotDiameter, robotDiameter),
      baseShape(-baseSide / 2, -baseSide / 2, baseSide, baseSide), robotPen(Qt::black, ROBOT_PEN_WIDTH),
      basePen(Qt::black, BASE_PEN_WIDTH), barPen(Qt::black, 1), ringEdgePen(Qt::white, RING_EDGE_WIDTH),
      ringPen(RING_COLOR, RING_WIDTH)
{
}

QRectF ObjectLook::getRobotBounds() const
{
    // A stroke straddles the outline, so half the pen width lies outside the shape: a robot's
    // bounds grow by 0.5 on each side and a base's by 1.
    const qreal half = ROBOT_PEN_WIDTH / 2;
    return robotShape.adjusted(-half, -half, half, half);
}

QRectF ObjectLook::getBaseBounds() const
{
    const qreal half = BASE_PEN_WIDTH / 2;
    return baseShape.adjusted(-half, -half, half, half);
}

QRectF ObjectLook::getBudgetRing() const
{
    // The white edge starts where the robot's outline ends.
    const qreal grow = ROBOT_PEN_WIDTH / 2 + RING_EDGE_WIDTH / 2;
    // The white pen of 5.5 is centred on the ring and reaches 2.75 inwards, to 0.5 past the shape,
    // which is the robot outline's outer edge. The 3-wide red pen on the same circle leaves 1.25
    // of white on each side.
    return robotShape.adjusted(-grow, -grow, grow, grow);
}

float ObjectLook::fraction(std::int32_t value, std::int32_t maximum)
{
    // Non-positive values and maxima give 0, so a bar with no hit points has no width and a zero
    // maximum is never divided by.
    if (maximum <= 0 || value <= 0)
        return 0.0f;
    // The division is done in double, then narrowed to float.
    return static_cast<float>(static_cast<double>(value) / maximum);
}

QRectF ObjectLook::hitpointsBar(const QRectF& bounds, const krellix::ActiveGameObjectState& state)
{
    const float health = fraction(state.hitpoints, state.maxHitpoints);
    // The bars stack above the bounds: hit points from 14 to 9 above the top, cooldown from 7 to 2
    // above it. Each bar is as wide as the bounds times its share.
    return QRectF(bounds.left(), bounds.top() - 2 * BAR_HEIGHT - 4, bounds.width() * health, BAR_HEIGHT);
}

QRectF ObjectLook::cooldownBar(const QRectF& bounds, const krellix::ActiveGameObjectState& state)
{
    if (state.cooldown <= 0)
        return QRectF();
    const float cooldown = fraction(state.cooldown, state.maxCooldown);
    return QRectF(bounds.left(), bounds.top() - BAR_HEIGHT - 2, bounds.width() * cooldown, BAR_HEIGHT);
}

QColor ObjectLook::healthColor(const krellix::ActiveGameObjectState& state)
{
    const float health = fraction(state.hitpoints, state.maxHitpoints);
    // The float share is compared in double with 0.7 and 0.3, so 8 of 10 is green, 5 of 10 yellow
    // and 2 of 10 red.
    if (health > 0.7)
        return Qt::green;
    if (health > 0.3)
        return Qt::yellow;
    return Qt::red;
}

QPolygonF ObjectLook::shootTriangle(const QPointF& towardsTarget)
{
    // (y, -x) is perpendicular to the direction; normalised to length 1, it places the base
    // corners 3 to either side of the centre. For (10, 0) the corners are (0, -3) and (0, 3), with
    // the tip at (10, 0). A zero vector leaves all three corners at the centre.
    float nx = static_cast<float>(towardsTarget.y());
    float ny = static_cast<float>(-towardsTarget.x());
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length > 0) {
        nx /= length;
        ny /= length;
    }
    const QPointF n(nx, ny);
    return QPolygonF({3 * n, towardsTarget, -3 * n});
}

void ObjectLook::paintBars(QPainter& painter, const QRectF& bounds, const krellix::ActiveGameObjectState& state,
                           const QPointF& centre) const
{
    painter.setPen(barPen);
    painter.setBrush(healthColor(state));
    painter.drawRect(hitpointsBar(bounds, state).translated(centre));
    const QRectF cooldown = cooldownBar(bounds, state);
    // A null rectangle means no cooldown, so no bar is drawn.
    if (!cooldown.isNull()) {
        painter.setBrush(Qt::white);
        painter.drawRect(cooldown.translated(centre));
    }
}

void ObjectLook::paintRobot(QPainter& painter, const krellix::RobotState& robot, const QPointF& centre,
                            const QPointF& target, const QColor& teamColor) const
{
    // The ring is drawn before the body, white then red on the same circle, so the red sits within
    // the white edge.
    if (robot.budgetExceeded) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(ringEdgePen);
        painter.drawEllipse(getBudgetRing().translated(centre));
        painter.setPen(ringPen);
        painter.drawEllipse(getBudgetRing().translated(centre));
    }
    painter.setPen(robotPen);
    painter.setBrush(teamColor);
    painter.drawEllipse(robotShape.translated(centre));
    paintBars(painter, getRobotBounds(), robot, centre);
    // The triangle comes last so it lies over the body and the bars; the pen and brush are set
    // again because paintBars changed them.
    if (robot.shooting) {
        painter.setPen(robotPen);
        painter.setBrush(teamColor);
        painter.drawPolygon(shootTriangle(target - centre).translated(centre));
    }
}

void ObjectLook::paintBase(QPainter& painter, const krellix::BaseState& base, const QPointF& centre,
                           const QColor& teamColor) const
{
    painter.setPen(basePen);
    painter.setBrush(teamColor);
    painter.drawRect(baseShape.translated(centre));
    paintBars(painter, getBaseBounds(), base, centre);
}

} // namespace krellix2d
