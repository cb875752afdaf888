/*
 * Tests a graphics view that zooms by one fixed step for each wheel event, keeps a fitted scene
 * fitted across resizes until the user zooms, and emits clicked with the scene position of a left
 * click that was not a drag. The helper turnWheel sends its event straight to the viewport, so the
 * view handles the wheel at once and each test can read the transform right after.
 */
#include "MyGraphicsView.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Sends one wheel event at the viewport's centre. Only angleDelta is set, in eighths of a degree
// with 120 per notch, and the pixel delta is left empty.
void turnWheel(MyGraphicsView& view, QPoint angleDelta)
{
    const QPointF at(view.viewport()->width() / 2.0, view.viewport()->height() / 2.0);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at.toPoint()), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

TEST(MyGraphicsView, WheelZoomsOneStepPerEvent)
{
    // Each case gives an angle delta and the uniform scale expected after one event. A vertical
    // delta of at least 120 either way scales by 1.5 or 2/3 exactly once, so 240 still gives 1.5.
    // A smaller delta, or one on the horizontal axis, leaves the scale at 1.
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
        // Each case gets a new view, so scales from earlier cases do not build up.
        MyGraphicsView view;
        view.resize(200, 200);
        turnWheel(view, c.delta);
        // Both diagonal entries are checked, so the zoom must be uniform.
        EXPECT_DOUBLE_EQ(view.transform().m11(), c.scale);
        EXPECT_DOUBLE_EQ(view.transform().m22(), c.scale);
    }
}

TEST(MyGraphicsView, ForwardThenBackRestoresTheScaleAndResetShowsScaleOne)
{
    MyGraphicsView view;
    // The arguments act as factors: zoomIn(2) gives 2. A notch forward (×1.5) and a notch back
    // (×2/3) must return to 2 within rounding, and zoomOut(4) then gives 2/4 = 0.5.
    view.zoomIn(2);
    turnWheel(view, {0, 120});
    turnWheel(view, {0, -120});
    EXPECT_NEAR(view.transform().m11(), 2, 1e-12);
    view.zoomOut(4);
    EXPECT_NEAR(view.transform().m22(), 0.5, 1e-12);
    view.resetZoom();
    EXPECT_TRUE(view.transform().isIdentity());
}

// The scene rectangle as it lies in the viewport.
QRectF shownSceneRect(const MyGraphicsView& view)
{
    // Maps the scene rectangle's corners into viewport coordinates. boundingRect gives their
    // axis-aligned extent in pixels.
    return view.mapFromScene(view.sceneRect()).boundingRect();
}

TEST(MyGraphicsView, FittedSceneStaysFittedWhenResizedUntilTheUserZooms)
{
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 400, 200);
    MyGraphicsView view;
    view.setScene(&scene);
    view.resize(300, 300);
    // Shown first, so the viewport has real geometry before the scene is fitted.
    view.show();
    view.fitScene();
    EXPECT_TRUE(view.isFittingScene());
    view.resize(600, 500);
    // Lets the resize event reach the view, which must refit the scene to 600×500.
    QApplication::processEvents();
    // Twice as wide as high: the width fills the viewport, no scroll bar needed.
    const QRectF shown = shownSceneRect(view);
    // A 400×200 scene is twice as wide as high, so in a viewport wider than twice its height the
    // width is the limit. A few pixels of slack are allowed.
    EXPECT_NEAR(shown.width(), view.viewport()->width(), 6);
    EXPECT_LE(shown.height(), view.viewport()->height());
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());

    // One notch ends fitting. The next resize must then keep the zoomed scale instead of
    // refitting.
    turnWheel(view, {0, 120});
    EXPECT_FALSE(view.isFittingScene());
    const double zoomed = view.transform().m11();
    view.resize(300, 300);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(view.transform().m11(), zoomed);
}

TEST(MyGraphicsView, ClickIsReportedAtItsScenePositionButADragIsNot)
{
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 1000, 1000);
    MyGraphicsView view;
    view.setScene(&scene);
    // With ScrollHandDrag, a left press, move and release pans the view, and that must not count
    // as a click.
    view.setDragMode(QGraphicsView::ScrollHandDrag);
    view.resize(300, 300);
    view.show();
    // Scale 2 makes scene positions differ from viewport positions, so the expected point, taken
    // by mapToScene before the click, checks the mapping.
    view.scale(2, 2);
    QSignalSpy clicks(&view, &MyGraphicsView::clicked);
    const QPoint at(120, 80);
    const QPointF expected = view.mapToScene(at);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.takeFirst().at(0).toPointF(), expected);

    // A right click and a 30-pixel left drag follow. takeFirst has emptied the spy, so a count of
    // 0 means neither emitted clicked.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, at);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(view.viewport(), at + QPoint(30, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at + QPoint(30, 0));
    EXPECT_EQ(clicks.count(), 0);
}

} // namespace
