/*
 * Turns wheel notches into zoom steps around the pointer, clamps zooming out at the scale where
 * the scene rectangle fits, and tells clicks from drags. The fittingScene flag is set only by
 * fitScene and cleared by every other zoom, and while it is set each resize refits the scene. A
 * left press records its position; the release emits clicked only if the pointer moved less than
 * the platform's drag distance.
 */
#include "MyGraphicsView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// QGraphicsView::fitInView leaves this margin inside the viewport.
constexpr int FIT_MARGIN = 2;

} // namespace

MyGraphicsView::MyGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
    setCacheMode(QGraphicsView::CacheBackground);
}

double MyGraphicsView::getFitScale() const
{
    const QRectF area = sceneRect();
    // Without a scene or with an empty scene rectangle this returns 0, which zoomOut takes as no
    // lower bound.
    if (!scene() || area.width() <= 0 || area.height() <= 0)
        return 0;
    const QRectF room = viewport()->rect().adjusted(FIT_MARGIN, FIT_MARGIN, -FIT_MARGIN, -FIT_MARGIN);
    // The smaller ratio keeps both dimensions visible: a 400x300 room over a 200x100 scene gives
    // min(2, 3) = 2.
    return std::min(room.width() / area.width(), room.height() / area.height());
}

void MyGraphicsView::zoomIn(double factor)
{
    fittingScene = false;
    scale(factor, factor);
}

void MyGraphicsView::zoomOut(double factor)
{
    const double fit = getFitScale();
    // m11 is the current horizontal scale. With fit 0.5, scale 0.6 and factor 1.5, the next scale
    // would be 0.4, so the view fits instead.
    if (fit > 0 && transform().m11() / factor <= fit) {
        fitScene();
        return;
    }
    fittingScene = false;
    scale(1 / factor, 1 / factor);
}

void MyGraphicsView::resetZoom()
{
    fittingScene = false;
    setTransform(QTransform());
}

void MyGraphicsView::fitScene()
{
    fittingScene = true;
    if (scene())
        fitInView(sceneRect(), Qt::KeepAspectRatio);
}

void MyGraphicsView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (fittingScene)
        fitScene();
}

void MyGraphicsView::zoomAround(double factor, const QPointF& viewportPos)
{
    // The anchor is taken before scaling, so the drift shows how far the zoom moved it.
    const QPointF anchor = mapToScene(viewportPos.toPoint());
    if (factor < 1)
        zoomOut(1 / factor);
    else
        zoomIn(factor);
    // fitInView has already placed a fitted scene, so no scrolling follows.
    if (fittingScene)
        return;
    // Scroll the anchor back under the pointer, as far as the scroll bars reach.
    const QPoint drift = mapFromScene(anchor) - viewportPos.toPoint();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + drift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + drift.y());
}

void MyGraphicsView::wheelEvent(QWheelEvent* event)
{
    // One notch of a standard wheel is 120; finer touchpad deltas do not zoom.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // Only the sign of steps counts, so several notches in one event still zoom one step: 1.5 in,
    // or its inverse out.
    zoomAround(steps > 0 ? 1.5 : 0.6666666666666666, event->position());
    event->accept();
}

void MyGraphicsView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressPos = event->pos();
        pressed = true;
    }
    QGraphicsView::mousePressEvent(event);
}

void MyGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // pressed skips a release whose left press this view did not see.
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    pressed = false;
    if ((event->pos() - pressPos).manhattanLength() < QApplication::startDragDistance())
        emit clicked(mapToScene(event->pos()));
}
