#pragma once

#include "krellix/GameState.h"
#include "krellix2d/ObjectLook.h"

#include <QGraphicsItem>
#include <QRectF>

#include <memory>

namespace krellix2d {

class Environment;

// Draws every robot and base of the frame shown, in one item: a game may
// have ten thousand robots, and an item of its own for each (with its bars
// and triangle) cost seconds per frame. Zoomed in, objects are drawn in full
// (ObjectLook); zoomed out, where a robot is a few pixels across, each is a
// small square in its team's colour and a shot is a line to its target.
class FrameLayer : public QGraphicsItem {
public:
    // Below this scale (a robot under 10 pixels across) objects are drawn simply.
    static constexpr qreal FULL_DETAIL_SCALE = 0.5;

    FrameLayer(const Environment& env, qreal robotDiameter, qreal baseSide);

    // Nothing is drawn for a null frame. Whoever sets the frame has the view
    // repaint: the item does not ask the graphics scene to, whose
    // bookkeeping would paint the frame a second time.
    void setFrame(std::shared_ptr<const krellix::GameState> value);
    const std::shared_ptr<const krellix::GameState>& getFrame() const { return frame; }
    // Where objects may be drawn: the field, with room for bars and shots.
    void setArea(const QRectF& value);
    const ObjectLook& getLook() const { return look; }

    QRectF boundingRect() const override { return area; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void paintFull(QPainter& painter, const QRectF& exposed) const;
    void paintSimple(QPainter& painter, const QRectF& exposed, qreal scale) const;

    const Environment& env;
    ObjectLook look;
    std::shared_ptr<const krellix::GameState> frame;
    QRectF area;
};

} // namespace krellix2d
