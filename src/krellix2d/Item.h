#pragma once

#include "krellix/ActiveGameObjectState.h"
#include "krellix2d/ObjectRef.h"

#include <QString>

class QAbstractGraphicsShapeItem;
class QColor;
class QGraphicsItem;
class QGraphicsScene;

namespace krellix2d {

class Environment;
class TextBuilder;

// The drawing of one game object, rewritten from its snapshot every frame.
class Item {
public:
    Item(QGraphicsScene* graphicsScene, Environment* env);
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    virtual void update(const krellix::ActiveGameObjectState* state);

    void addToScene();
    void removeFromScene();

    // Null until the first update.
    QGraphicsItem* getGraphicsItem() const { return item; }

    // The object a graphics item of an Item draws (a bar or marker names
    // the object of its shape); none for any other graphics item.
    static ObjectRef objectOf(const QGraphicsItem* graphicsItem);

protected:
    virtual ObjectRef::Kind getKind() const = 0;
    virtual QGraphicsItem* createItem() = 0;
    virtual QString getToolTip(const krellix::ActiveGameObjectState* state);
    // The lines every object's tooltip starts with.
    void appendToolTip(TextBuilder& text, const krellix::ActiveGameObjectState* state);

    static void setSolidBrush(QAbstractGraphicsShapeItem* shapeItem, const QColor& color);

    QGraphicsScene* graphicsScene;
    Environment* env;
    QGraphicsItem* item = nullptr;
};

} // namespace krellix2d
