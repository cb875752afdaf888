#include "MyGraphicsView.h"

#include <QWheelEvent>

MyGraphicsView::MyGraphicsView(QWidget* parent) : QGraphicsView(parent) {}

void MyGraphicsView::zoomIn(double factor)
{
    scale(factor, factor);
}

void MyGraphicsView::zoomOut(double factor)
{
    scale(1 / factor, 1 / factor);
}

void MyGraphicsView::resetZoom()
{
    setTransform(QTransform());
}

void MyGraphicsView::wheelEvent(QWheelEvent* event)
{
    // One notch of a standard wheel is 120; finer touchpad deltas do not zoom.
    const int steps = event->angleDelta().y() / 120;
    if (steps > 0)
        zoomIn(1.5);
    else if (steps < 0)
        scale(0.6666666666666666, 0.6666666666666666);
    QGraphicsView::wheelEvent(event);
}
