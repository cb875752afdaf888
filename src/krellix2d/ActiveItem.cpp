/*
 * Draws a robot or base as the shape returned by the subclass's createShape, with two bars as
 * child items of that shape so they move with it. update sizes each bar to the fraction of its
 * value over its maximum and colours the hit point bar by that fraction. Bar positions and width
 * come from the shape's bounding rectangle, so createItem must run before update.
 */
#include "krellix2d/ActiveItem.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

namespace krellix2d {

namespace {

// Single precision on purpose: 3 of 10 hit points is then just above 0.3 and
// 7 of 10 just below 0.7. A maximum of 0 draws an empty bar.
float fraction(std::int32_t value, std::int32_t maximum)
{
    // Negative values and a maximum of zero or less give 0, which makes the bar zero wide.
    if (maximum <= 0 || value <= 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(value) / maximum);
}

const QBrush& healthBrush(float ratio)
{
    static const QBrush green(Qt::green);
    static const QBrush yellow(Qt::yellow);
    static const QBrush red(Qt::red);
    // With this float ratio, 8 of 10 is green, 3 of 10 yellow and 2 of 10 red.
    if (ratio > 0.7)
        return green;
    if (ratio > 0.3)
        return yellow;
    return red;
}

} // namespace

ActiveItem::ActiveItem(QGraphicsScene* graphicsScene, Environment* env, float size)
    : Item(graphicsScene, env), size(size)
{
}

QGraphicsItem* ActiveItem::createItem()
{
    shape = createShape();
    hitpointsBar = new QGraphicsRectItem(shape);
    hitpointsBar->setPen(QPen(Qt::black, 1));
    cooldownBar = new QGraphicsRectItem(shape);
    cooldownBar->setPen(QPen(Qt::black, 1));
    cooldownBar->setBrush(QBrush(Qt::white));
    return shape;
}

void ActiveItem::update(const krellix::ActiveGameObjectState* state)
{
    Item::update(state);

    const float health = fraction(state->hitpoints, state->maxHitpoints);
    hitpointsBar->setRect(QRectF(getHitpointsBarPos(), QSizeF(getBarWidth() * health, getBarHeight())));
    hitpointsBar->setBrush(healthBrush(health));

    const float cooldown = fraction(state->cooldown, state->maxCooldown);
    cooldownBar->setRect(QRectF(getCooldownBarPos(), QSizeF(getBarWidth() * cooldown, getBarHeight())));
    // The rectangle is set even when the bar is hidden, so it is already sized when the cooldown
    // becomes positive again.
    cooldownBar->setVisible(state->cooldown > 0);
}

QPointF ActiveItem::getHitpointsBarPos()
{
    const QRectF bounds = shape->boundingRect();
    // The hit point bar sits one bar height plus 2 above the cooldown bar, which sits 2 above the
    // shape. For a shape top at -10 and bars 5 high, the cooldown bar starts at -17 and the hit
    // point bar at -24.
    return QPointF(bounds.left(), bounds.top() - 2 * getBarHeight() - 4);
}

QPointF ActiveItem::getCooldownBarPos()
{
    const QRectF bounds = shape->boundingRect();
    return QPointF(bounds.left(), bounds.top() - getBarHeight() - 2);
}

float ActiveItem::getBarWidth()
{
    return static_cast<float>(shape->boundingRect().width());
}

float ActiveItem::getBarHeight()
{
    return 5;
}

} // namespace krellix2d
