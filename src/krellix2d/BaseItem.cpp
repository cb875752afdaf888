/*
 * Draws a base as a white-filled square of side size, centred on the item's origin. When the state
 * given is a base's, it adds the attacking team's name to the tooltip.
 */
#include "krellix2d/BaseItem.h"

#include "krellix/BaseState.h"
#include "krellix2d/Environment.h"
#include "krellix2d/TextBuilder.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>

namespace krellix2d {

BaseItem::BaseItem(QGraphicsScene* graphicsScene, Environment* env, float size) : ActiveItem(graphicsScene, env, size)
{
}

QString BaseItem::getToolTip(const krellix::ActiveGameObjectState* state)
{
    TextBuilder text(320);
    appendToolTip(text, state);
    // dynamic_cast yields null for states of other kinds; then the tooltip has only the common
    // lines.
    if (const auto* base = dynamic_cast<const krellix::BaseState*>(state))
        text << QLatin1String("\nAttack team: ") << env->getTeamName(base->attackTeamId);
    return text.take();
}

QAbstractGraphicsShapeItem* BaseItem::createShape()
{
    // The rectangle is centred on (0, 0), so the item's position is the centre of the base.
    return graphicsScene->addRect(-size / 2, -size / 2, size, size, QPen(Qt::black, 2), QBrush(Qt::white));
}

} // namespace krellix2d
