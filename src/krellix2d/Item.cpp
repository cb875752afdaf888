#include "krellix2d/Item.h"

#include "krellix2d/Environment.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QGraphicsScene>

namespace krellix2d {

Item::Item(QGraphicsScene* graphicsScene, Environment* env) : graphicsScene(graphicsScene), env(env) {}

Item::~Item()
{
    removeFromScene();
    delete item;
}

void Item::update(const krellix::ActiveGameObjectState* state)
{
    if (!item)
        item = createItem();
    item->setPos(env->getCellPosition(state->coord));
    item->setToolTip(getToolTip(state));
    if (auto* shapeItem = dynamic_cast<QAbstractGraphicsShapeItem*>(item))
        shapeItem->setBrush(QBrush(env->getTeamColor(state->teamId)));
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
    QString text;
    text.reserve(160);
    text += QStringLiteral("Id: ") + QString::number(state->id);
    text += QStringLiteral("\nTeam: ") + env->getTeamName(state->teamId);
    text += QStringLiteral("\nCoord: ") + QString::fromStdString(krellix::coordToString(state->coord));
    text += QStringLiteral("\nHitpoints: ") + QString::number(state->hitpoints);
    text += QStringLiteral("\nMax hitpoints: ") + QString::number(state->maxHitpoints);
    text += QStringLiteral("\nDamage: ") + QString::number(state->damage);
    text += QStringLiteral("\nCooldown: ") + QString::number(state->cooldown);
    text += QStringLiteral("\nMax cooldown: ") + QString::number(state->maxCooldown);
    return text;
}

} // namespace krellix2d
