#pragma once

#include "krellix2d/ActiveItem.h"

class QGraphicsPolygonItem;

namespace krellix {
class RobotState;
} // namespace krellix

namespace krellix2d {

// A robot: a circle, and while it shoots a triangle from its centre to the
// centre of the cell it shoots at.
class RobotItem : public ActiveItem {
public:
    RobotItem(QGraphicsScene* graphicsScene, Environment* env, float size);

    void update(const krellix::ActiveGameObjectState* state) override;

    QGraphicsPolygonItem* getShootMarker() const { return shootMarker; }

    // The work a robot's program took this turn, as the tooltip and the inspector show it.
    static QString describeWorkUsed(const krellix::RobotState& robot);

protected:
    ObjectRef::Kind getKind() const override { return ObjectRef::Kind::Robot; }
    QGraphicsItem* createItem() override;
    QString getToolTip(const krellix::ActiveGameObjectState* state) override;
    QAbstractGraphicsShapeItem* createShape() override;

    QGraphicsPolygonItem* shootMarker = nullptr;
};

} // namespace krellix2d
