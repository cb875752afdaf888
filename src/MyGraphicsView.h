#pragma once

#include <QGraphicsView>
#include <QPoint>
#include <QPointF>

// A graphics view that zooms one step per wheel event, towards the point
// under the pointer, and no further out than where the whole scene fits;
// it tells a click (press and release without dragging) apart from
// dragging the view. The background (the field) is drawn once and cached.
class MyGraphicsView : public QGraphicsView {
    Q_OBJECT

public:
    explicit MyGraphicsView(QWidget* parent = nullptr);

    void zoomIn(double factor);
    // Stops where the whole scene fits, and keeps it fitted from there.
    void zoomOut(double factor);
    void resetZoom();
    // Shows the whole scene rectangle, and keeps doing so as the view is
    // resized until the user zooms.
    void fitScene();
    bool isFittingScene() const { return fittingScene; }
    // The scale at which the whole scene rectangle fits; 0 without a scene.
    double getFitScale() const;

signals:
    // A left click, at its position in the scene.
    void clicked(const QPointF& scenePos);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Scales the view, keeping the scene point under the viewport position where it is.
    void zoomAround(double factor, const QPointF& viewportPos);

    QPoint pressPos;
    bool pressed = false;
    bool fittingScene = false;
};
