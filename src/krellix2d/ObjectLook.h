#pragma once

#include "krellix/BaseState.h"
#include "krellix/RobotState.h"

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

class QPainter;

namespace krellix2d {

// How a robot and a base are drawn in full: a circle or a square in the
// team's colour with a hit point bar and a cooldown bar above it, for a
// robot that shoots a triangle from its centre to its target's, and for a
// robot over its program's budget a red ring with a white edge, which
// stands out on every team colour, red included. Geometry is in scene
// units around the object's centre.
class ObjectLook {
public:
    static constexpr qreal BAR_HEIGHT = 5;

    ObjectLook(qreal robotDiameter, qreal baseSide);

    QRectF getRobotShape() const { return robotShape; }
    QRectF getBaseShape() const { return baseShape; }
    // The shape with its outline: what the bars are placed against.
    QRectF getRobotBounds() const;
    QRectF getBaseBounds() const;
    // The circle of the budget ring, clear of the robot's outline.
    QRectF getBudgetRing() const;

    // The share of a maximum, in single precision: 3 of 10 is just above
    // 0.3 and 7 of 10 just below 0.7. Nothing of a maximum of 0.
    static float fraction(std::int32_t value, std::int32_t maximum);
    static QRectF hitpointsBar(const QRectF& bounds, const krellix::ActiveGameObjectState& state);
    // Empty while the object has no cooldown.
    static QRectF cooldownBar(const QRectF& bounds, const krellix::ActiveGameObjectState& state);
    // Green above 70 %, yellow above 30 %, else red.
    static QColor healthColor(const krellix::ActiveGameObjectState& state);
    // The shot's triangle from the robot's centre: a base 6 wide across the
    // centre and its tip at the target, given relative to the centre.
    static QPolygonF shootTriangle(const QPointF& towardsTarget);

    void paintRobot(QPainter& painter, const krellix::RobotState& robot, const QPointF& centre, const QPointF& target,
                    const QColor& teamColor) const;
    void paintBase(QPainter& painter, const krellix::BaseState& base, const QPointF& centre,
                   const QColor& teamColor) const;

private:
    void paintBars(QPainter& painter, const QRectF& bounds, const krellix::ActiveGameObjectState& state,
                   const QPointF& centre) const;

    QRectF robotShape;
    QRectF baseShape;
    QPen robotPen;
    QPen basePen;
    QPen barPen;
    QPen ringEdgePen;
    QPen ringPen;
};

} // namespace krellix2d
