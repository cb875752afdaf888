#pragma once

#include "krellix2d/ActiveItem.h"

namespace krellix2d {

// A base: a square with a thick border.
class BaseItem : public ActiveItem {
public:
    BaseItem(QGraphicsScene* graphicsScene, Environment* env, float size);

protected:
    QString getToolTip(const krellix::ActiveGameObjectState* state) override;
    QAbstractGraphicsShapeItem* createShape() override;
};

} // namespace krellix2d
