#pragma once

#include "krellix2d/ActiveItem.h"

namespace krellix2d {

// A base: a square with a thick border.
class BaseItem : public ActiveItem {
public:
    BaseItem(QGraphicsScene* graphicsScene, Environment* env, float size);

protected:
    ObjectRef::Kind getKind() const override { return ObjectRef::Kind::Base; }
    QString getToolTip(const krellix::ActiveGameObjectState* state) override;
    QAbstractGraphicsShapeItem* createShape() override;
};

} // namespace krellix2d
