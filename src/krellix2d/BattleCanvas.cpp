/*
 * Connects the Qt graphics scene to the battle's Scene. The background is the game field painted
 * over the default background, and help events become tooltips with the text the Scene gives for
 * that position.
 */
#include "krellix2d/BattleCanvas.h"

#include "krellix2d/Scene.h"

#include <QGraphicsSceneHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace krellix2d {

BattleCanvas::BattleCanvas(const Scene& scene) : scene(scene)
{
    // A handful of items: a spatial index would only cost.
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

void BattleCanvas::drawBackground(QPainter* painter, const QRectF& rect)
{
    QGraphicsScene::drawBackground(painter, rect);
    // Without a field only the default background is drawn.
    if (const GameField* field = scene.getGameField())
        field->paint(*painter, rect);
}

void BattleCanvas::helpEvent(QGraphicsSceneHelpEvent* event)
{
    const QString text = scene.getToolTipAt(event->scenePos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->screenPos(), text, event->widget());
    // An empty text hides any tooltip on show and leaves the event unaccepted.
    event->setAccepted(!text.isEmpty());
}

} // namespace krellix2d
