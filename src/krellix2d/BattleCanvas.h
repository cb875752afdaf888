#pragma once

#include <QGraphicsScene>

namespace krellix2d {

class Scene;

// The Qt graphics scene of a battle: draws the field as its background (which
// the view keeps in its background cache) and asks the scene what a tooltip
// at a position should say.
class BattleCanvas : public QGraphicsScene {
public:
    explicit BattleCanvas(const Scene& scene);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void helpEvent(QGraphicsSceneHelpEvent* event) override;

private:
    const Scene& scene;
};

} // namespace krellix2d
