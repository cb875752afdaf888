#include "MyGraphicsView.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

void turnWheel(MyGraphicsView& view, QPoint angleDelta)
{
    const QPointF at(view.viewport()->width() / 2.0, view.viewport()->height() / 2.0);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at.toPoint()), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

TEST(MyGraphicsView, WheelZoomsOneStepPerEvent)
{
    const struct {
        const char* name;
        QPoint delta;
        double scale;
    } cases[] = {
        {"one notch away", {0, 120}, 1.5},
        {"two notches in one event", {0, 240}, 1.5},
        {"one notch towards the user", {0, -120}, 2.0 / 3.0},
        {"three notches back", {0, -360}, 2.0 / 3.0},
        {"fine touchpad delta", {0, 119}, 1.0},
        {"fine touchpad delta back", {0, -60}, 1.0},
        {"horizontal wheel", {120, 0}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MyGraphicsView view;
        view.resize(200, 200);
        turnWheel(view, c.delta);
        EXPECT_DOUBLE_EQ(view.transform().m11(), c.scale);
        EXPECT_DOUBLE_EQ(view.transform().m22(), c.scale);
    }
}

TEST(MyGraphicsView, ForwardThenBackRestoresTheScaleAndResetShowsScaleOne)
{
    MyGraphicsView view;
    view.zoomIn(2);
    turnWheel(view, {0, 120});
    turnWheel(view, {0, -120});
    EXPECT_NEAR(view.transform().m11(), 2, 1e-12);
    view.zoomOut(4);
    EXPECT_NEAR(view.transform().m22(), 0.5, 1e-12);
    view.resetZoom();
    EXPECT_TRUE(view.transform().isIdentity());
}

} // namespace
