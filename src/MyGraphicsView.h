#pragma once

#include <QGraphicsView>
#include <QPoint>
#include <QPointF>

// A graphics view that zooms one step per wheel event, and tells a click
// (press and release without dragging) apart from dragging the view.
class MyGraphicsView : public QGraphicsView {
    Q_OBJECT

public:
    explicit MyGraphicsView(QWidget* parent = nullptr);

    void zoomIn(double factor);
    void zoomOut(double factor);
    void resetZoom();
    // Shows the whole scene rectangle, and keeps doing so as the view is
    // resized until the user zooms.
    void fitScene();
    bool isFittingScene() const { return fittingScene; }

signals:
    // A left click, at its position in the scene.
    void clicked(const QPointF& scenePos);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPoint pressPos;
    bool pressed = false;
    bool fittingScene = false;
};
