// The window's controls mean what they show: the sliders act on every change
// of their value, the speed slider is the speed in effect, the wheel zooms
// towards the pointer, Fit brings the field back, and the window's size,
// place and docks are kept between runs.
#include "MainWindow.h"
#include "MyGraphicsView.h"
#include "krellix/ReplayWriter.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "krellix2d/Scene.h"
#include "support/Replays.h"
#include "support/Snapshots.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using krellix2d::test::action;
using krellix2d::test::openWindow;
using krellix2d::test::titleIteration;
using krellix2d::test::waitFor;

namespace {

// This is a relative path, resolved against the working directory the tests run from.
const QString DUEL = "tests/krellix2d/data/duel.txt";

// Sends a wheel event synchronously with the angle change only in y. In Qt, 120 is one notch, and
// a positive value means rotation away from the user.
void turnWheel(QWidget* widget, const QPoint& at, int delta)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Where the slider's handle is drawn.
QRect handleOf(QSlider* slider)
{
    // The option mirrors the slider's state, so the style computes the same handle rectangle it
    // paints; a press at its centre then grabs the handle rather than paging along the groove.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

class MainWindowControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary directory could not be created, every replay path written into it would
        // be invalid.
        ASSERT_TRUE(directory.isValid());
        ASSERT_NO_FATAL_FAILURE(openWindow(window, QSize(1000, 760)));
    }

    // A replay of walk(120), read to the end and paused on frame 0.
    void openWalk()
    {
        // walk(120) gives 120 frames, hence the slider maximum of 119 below.
        const QString path = directory.filePath("walk.krx");
        krellix2d::test::writeReplay(path.toStdString(), krellix2d::test::walk(120));
        window->openFile(path);
        // The recording fills after openFile returns, so the test waits for it to finish before
        // pausing. It then rewinds to frame 0 so the changes start from a known frame.
        ASSERT_TRUE(waitFor([&] { return window->getRecording()->isFinished(); }));
        action(*window, "actionPause")->trigger();
        window->getPlayer()->setCurrentFrame(0);
    }

    QTemporaryDir directory;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowControlsTest, EveryChangeOfTheFrameSlidersValueShowsThatFrame)
{
    openWalk();
    QSlider* slider = window->getFrameSlider();
    ASSERT_EQ(slider->maximum(), 119);
    const struct {
        const char* name;
        std::function<void()> act;
    } changes[] = {
        {"a click in the groove",
         [&] { QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2)); }},
        {"the wheel", [&] { turnWheel(slider, slider->rect().center(), -120); }},
        {"a key",
         [&] {
             slider->setFocus();
             QTest::keyClick(slider, Qt::Key_PageUp);
         }},
        {"a drag of the handle",
         [&] {
             const QPoint from = handleOf(slider).center();
             const QPoint to = from + QPoint(slider->width() / 5, 0);
             QTest::mousePress(slider, Qt::LeftButton, {}, from);
             // With the button held, which QTest::mouseMove does not say.
             QMouseEvent move(QEvent::MouseMove, to, slider->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
             QApplication::sendEvent(slider, &move);
             QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
         }},
    };
    // The changes run in order on one slider, each starting where the previous one left it. Each
    // must move the value and bring both the window title and the player to that frame.
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        const int before = slider->value();
        change.act();
        EXPECT_NE(slider->value(), before);
        EXPECT_EQ(titleIteration(*window), slider->value());
        EXPECT_EQ(window->getPlayer()->getCurrentIndex(), slider->value());
    }
}

TEST_F(MainWindowControlsTest, TheSpeedSliderShowsItsValueAndIsTheSpeedInEffect)
{
    QSlider* fps = window->getFpsSlider();
    window->openFile(DUEL);
    // The delay is whole milliseconds per frame, 1000 divided by the frames per second with
    // integer division: 25 gives 40.
    EXPECT_EQ(window->getPlayer()->getDelay(), 1000 / fps->value());
    EXPECT_EQ(window->getFpsValueLabel()->text(), QString::number(fps->value()));

    fps->setValue(25);
    EXPECT_EQ(window->getFpsValueLabel()->text(), "25");
    EXPECT_EQ(window->getPlayer()->getDelay(), 40);
    // One notch up raises the speed, and the label and the delay follow at once.
    turnWheel(fps, fps->rect().center(), 120);
    EXPECT_GT(fps->value(), 25);
    EXPECT_EQ(window->getFpsValueLabel()->text(), QString::number(fps->value()));
    EXPECT_EQ(window->getPlayer()->getDelay(), 1000 / fps->value());

    // Another game plays at the speed the slider shows.
    const int shown = fps->value();
    // Opening a game again keeps the slider value and applies it to both the player's delay and
    // its timer.
    window->openFile(DUEL);
    EXPECT_EQ(fps->value(), shown);
    EXPECT_EQ(window->getPlayer()->getDelay(), 1000 / shown);
    EXPECT_EQ(window->getPlayer()->getTimer().interval(), 1000 / shown);
}

TEST_F(MainWindowControlsTest, TheWheelZoomsTowardsThePointerAndFitBringsTheWholeFieldBack)
{
    // A field shaped like the view, so that zooming in soon brings both scroll bars.
    const std::string path = directory.filePath("wide.krx").toStdString();
    {
        // A replay with a 36 by 24 field and a single empty frame; the inner scope closes the
        // writer after finish, before the file is opened.
        krellix::ReplayWriter writer(path, krellix2d::test::replayMetadata(1));
        writer.writeInitState(krellix2d::test::initState(36, 24, {"Red", "Blue"}));
        writer.writeFrame(krellix::GameState());
        writer.finish();
    }
    window->openFile(QString::fromStdString(path));
    ASSERT_TRUE(waitFor([&] { return window->getRecording()->isFinished(); }));
    MyGraphicsView* view = window->getGraphicsView();
    QWidget* viewport = view->viewport();
    // Opening starts at the fit scale, and every later scale is compared with it.
    const double fit = view->getFitScale();
    EXPECT_NEAR(view->transform().m11(), fit, 1e-9);

    const QPoint pointer(viewport->width() / 4, viewport->height() / 3);
    int kept = 0;
    // Each notch in multiplies the scale by 1.5, so after four notches the scale is 1.5^4 = 5.0625
    // times the fit.
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        const QPointF before = view->mapToScene(pointer);
        turnWheel(viewport, pointer, 120);
        EXPECT_FALSE(view->isFittingScene());
        // The same spot of the field stays under the pointer, to a pixel,
        // wherever the scroll bars leave room to keep it there.
        const QPointF now = view->mapToScene(pointer);
        // One screen pixel expressed in scene units; the test allows a pixel and a half of drift
        // for rounding.
        const double pixel = 1 / view->transform().m11();
        const auto hasRoom = [](const QScrollBar* bar) {
            // A scroll bar pinned at either end cannot shift to keep the point, so that axis is
            // skipped for the step.
            return bar->value() > bar->minimum() && bar->value() < bar->maximum();
        };
        if (hasRoom(view->horizontalScrollBar())) {
            EXPECT_NEAR(now.x(), before.x(), 1.5 * pixel);
            ++kept;
        }
        if (hasRoom(view->verticalScrollBar())) {
            EXPECT_NEAR(now.y(), before.y(), 1.5 * pixel);
            ++kept;
        }
    }
    // Of the eight axis checks over four notches, at least four must have had room.
    EXPECT_GE(kept, 4);
    EXPECT_NEAR(view->transform().m11(), fit * 1.5 * 1.5 * 1.5 * 1.5, 1e-9);

    // Zooming out stops where the whole field fits.
    for (int step = 0; step < 10; ++step)
        turnWheel(viewport, pointer, -120);
    // Ten notches out exceed the four in, so this checks that zooming out stops at the fit scale
    // and goes no further.
    EXPECT_TRUE(view->isFittingScene());
    EXPECT_NEAR(view->transform().m11(), fit, 1e-9);

    turnWheel(viewport, pointer, 120);
    turnWheel(viewport, pointer, 120);
    // After two notches of zoom, Ctrl+0 on the window acts like Fit.
    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(view->isFittingScene());
    EXPECT_NEAR(view->transform().m11(), fit, 1e-9);
    const QRectF field = window->getScene()->getGameField()->getBounds();
    const QRect shown = view->mapFromScene(field).boundingRect();
    // The field's scene rectangle, mapped to viewport pixels, must lie inside the viewport.
    EXPECT_TRUE(viewport->rect().contains(shown)) << "the whole field is in sight";
}

TEST_F(MainWindowControlsTest, SizePlaceAndDocksAreKeptBetweenRuns)
{
    window->resize(900, 650);
    window->move(30, 40);
    window->findChild<QDockWidget*>("strengthDock")->hide();
    window->removeDockWidget(window->findChild<QDockWidget*>("inspectorDock"));
    window->addDockWidget(Qt::LeftDockWidgetArea, window->findChild<QDockWidget*>("inspectorDock"));
    window->findChild<QDockWidget*>("inspectorDock")->show();
    // The short wait lets the dock moves and geometry changes settle before the geometry is read.
    QTest::qWait(50);
    const QRect geometry = window->geometry();
    // The first window is destroyed before the second is built, so the second can only get its
    // size, place and docks from what persists between runs.
    window.reset();

    MainWindow next;
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_EQ(next.size(), geometry.size());
    EXPECT_EQ(next.geometry().topLeft(), geometry.topLeft());
    EXPECT_FALSE(next.findChild<QDockWidget*>("strengthDock")->isVisible());
    // The hidden dock stays hidden and the moved dock stays on the left.
    EXPECT_EQ(next.dockWidgetArea(next.findChild<QDockWidget*>("inspectorDock")), Qt::LeftDockWidgetArea);
}

} // namespace
