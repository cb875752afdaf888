#pragma once

#include "krellix2d/Item.h"

#include <QPointF>

class QAbstractGraphicsShapeItem;
class QGraphicsRectItem;

namespace krellix2d {

// A robot or base: a shape in the team's colour with a hit point bar and a
// cooldown bar above it.
class ActiveItem : public Item {
public:
    ActiveItem(QGraphicsScene* graphicsScene, Environment* env, float size);

    void update(const krellix::ActiveGameObjectState* state) override;

    QAbstractGraphicsShapeItem* getShape() const { return shape; }
    QGraphicsRectItem* getHitpointsBar() const { return hitpointsBar; }
    QGraphicsRectItem* getCooldownBar() const { return cooldownBar; }

protected:
    QGraphicsItem* createItem() override;
    // Adds the shape to the graphics scene.
    virtual QAbstractGraphicsShapeItem* createShape() = 0;
    virtual QPointF getHitpointsBarPos();
    virtual QPointF getCooldownBarPos();
    virtual float getBarWidth();
    virtual float getBarHeight();

    QAbstractGraphicsShapeItem* shape = nullptr;
    QGraphicsRectItem* hitpointsBar = nullptr;
    QGraphicsRectItem* cooldownBar = nullptr;
    float size;
};

} // namespace krellix2d
