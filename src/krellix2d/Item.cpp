/*
 * Keeps one graphics item in step with one game object's snapshot. On the first update the
 * subclass creates the item, and the item is tagged with the object's kind and id. Each update
 * then moves it to the object's cell, rewrites its tooltip and, for shape items, sets its team
 * colour. objectOf reads the tags back from any graphics item. addToScene and removeFromScene
 * check the item's current scene, so either can be called repeatedly.
 */
#include "krellix2d/Item.h"

#include "krellix2d/Environment.h"
#include "krellix2d/TextBuilder.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QGraphicsScene>

namespace krellix2d {

namespace {

// Keys of the graphics item's data that name the object it draws.
constexpr int KIND_KEY = 0;
constexpr int ID_KEY = 1;

} // namespace

Item::Item(QGraphicsScene* graphicsScene, Environment* env) : graphicsScene(graphicsScene), env(env) {}

Item::~Item()
{
    // The item is taken out of the scene before it is deleted; removeFromScene does nothing when
    // no item was created or the item is not in this scene.
    removeFromScene();
    delete item;
}

void Item::update(const krellix::ActiveGameObjectState* state)
{
    // The item is made lazily, on the first snapshot, so the id it is tagged with comes from that
    // snapshot.
    if (!item) {
        item = createItem();
        // An item shows one id for its whole life.
        item->setData(KIND_KEY, static_cast<int>(getKind()));
        item->setData(ID_KEY, state->id);
    }
    item->setPos(env->getCellPosition(state->coord));
    item->setToolTip(getToolTip(state));
    if (auto* shapeItem = dynamic_cast<QAbstractGraphicsShapeItem*>(item))
        setSolidBrush(shapeItem, env->getTeamColor(state->teamId));
}

ObjectRef Item::objectOf(const QGraphicsItem* graphicsItem)
{
    if (!graphicsItem)
        return {};
    // Child items such as bars carry no tags, so the lookup goes to the top-level item that holds
    // them.
    const QGraphicsItem* top = graphicsItem->topLevelItem();
    const QVariant kind = top->data(KIND_KEY);
    // Untagged items yield an empty reference.
    if (!kind.isValid())
        return {};
    return {static_cast<ObjectRef::Kind>(kind.toInt()), top->data(ID_KEY).toInt()};
}

void Item::setSolidBrush(QAbstractGraphicsShapeItem* shapeItem, const QColor& color)
{
    // Making a brush allocates; most frames leave the colour as it was.
    const QBrush& current = shapeItem->brush();
    // For example, an object whose team colour stays the same keeps its existing brush.
    if (current.style() != Qt::SolidPattern || current.color() != color)
        shapeItem->setBrush(QBrush(color));
}

void Item::addToScene()
{
    if (item && item->scene() != graphicsScene)
        graphicsScene->addItem(item);
}

void Item::removeFromScene()
{
    if (item && item->scene() == graphicsScene)
        graphicsScene->removeItem(item);
}

QString Item::getToolTip(const krellix::ActiveGameObjectState* state)
{
    // Subclasses can override this to add their own lines after the common ones from
    // appendToolTip.
    TextBuilder text(320);
    appendToolTip(text, state);
    return text.take();
}

void Item::appendToolTip(TextBuilder& text, const krellix::ActiveGameObjectState* state)
{
    text << QLatin1String("Id: ") << state->id                           //
         << QLatin1String("\nTeam: ") << env->getTeamName(state->teamId) //
         << QLatin1String("\nCoord: ") << state->coord                   //
         << QLatin1String("\nHitpoints: ") << state->hitpoints           //
         << QLatin1String("\nMax hitpoints: ") << state->maxHitpoints    //
         << QLatin1String("\nDamage: ") << state->damage                 //
         << QLatin1String("\nCooldown: ") << state->cooldown             //
         << QLatin1String("\nMax cooldown: ") << state->maxCooldown;
}

} // namespace krellix2d
