#pragma once

#include <QGraphicsView>

// A graphics view that zooms one step per wheel event.
class MyGraphicsView : public QGraphicsView {
    Q_OBJECT

public:
    explicit MyGraphicsView(QWidget* parent = nullptr);

    void zoomIn(double factor);
    void zoomOut(double factor);
    void resetZoom();

protected:
    void wheelEvent(QWheelEvent* event) override;
};
