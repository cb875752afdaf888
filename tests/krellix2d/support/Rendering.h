#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>

namespace krellix2d {
class Scene;
} // namespace krellix2d

namespace krellix2d::test {

// The scene as a view would paint it (field, then objects), around a scene
// position at a scale of pixels per scene unit, on a white ground.
QImage renderScene(const Scene& scene, const QPointF& centre, double scale, const QSize& size = QSize(200, 200));

// The pixel of the image where a scene position lies.
QColor pixelAt(const QImage& image, const QPointF& centre, double scale, const QPointF& scenePos);

} // namespace krellix2d::test
