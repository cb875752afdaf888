#include "MyGraphicsView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

MyGraphicsView::MyGraphicsView(QWidget* parent) : QGraphicsView(parent) {}

void MyGraphicsView::zoomIn(double factor)
{
    fittingScene = false;
    scale(factor, factor);
}

void MyGraphicsView::zoomOut(double factor)
{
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

void MyGraphicsView::wheelEvent(QWheelEvent* event)
{
    // One notch of a standard wheel is 120; finer touchpad deltas do not zoom.
    const int steps = event->angleDelta().y() / 120;
    if (steps > 0) {
        zoomIn(1.5);
    } else if (steps < 0) {
        fittingScene = false;
        scale(0.6666666666666666, 0.6666666666666666);
    }
    QGraphicsView::wheelEvent(event);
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
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    pressed = false;
    if ((event->pos() - pressPos).manhattanLength() < QApplication::startDragDistance())
        emit clicked(mapToScene(event->pos()));
}
