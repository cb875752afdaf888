/*
 * Paints a scene into an image around a centre at a given scale, and maps scene positions back to
 * that image's pixels with the same centre and scale.
 */
#include "support/Rendering.h"

#include "krellix2d/Scene.h"

#include <QGraphicsScene>
#include <QPainter>

namespace krellix2d::test {

QImage renderScene(const Scene& scene, const QPointF& centre, double scale, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // For example, 200 pixels at scale 4 cover 50 scene units, so the source spans 25 units either
    // side of the centre.
    const QSizeF sceneSize(size.width() / scale, size.height() / scale);
    const QRectF source(centre - QPointF(sceneSize.width() / 2, sceneSize.height() / 2), sceneSize);
    scene.getGraphicsScene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), source);
    return image;
}

QColor pixelAt(const QImage& image, const QPointF& centre, double scale, const QPointF& scenePos)
{
    const QPointF pixel = (scenePos - centre) * scale + QPointF(image.width() / 2.0, image.height() / 2.0);
    // Truncates to the pixel containing the point. The centre of a 200-pixel image maps to pixel
    // 100.
    return image.pixelColor(static_cast<int>(pixel.x()), static_cast<int>(pixel.y()));
}

} // namespace krellix2d::test
