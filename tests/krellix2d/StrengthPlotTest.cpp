/*
 * Tests the strength plot widget: per-team robot and base counts kept for each added frame, the
 * mapping between mouse x and frame index, what a grabbed picture shows, and how the time axis
 * grows. Each test sets the two teams first and then feeds frames built by frame(), which places
 * each team's pieces in a row of their own. Counts are read back through the getters. Drawing is
 * checked by grabbing the widget and scanning pixel columns at cursorX of chosen frames.
 */
#include "krellix2d/StrengthPlot.h"
#include "support/Snapshots.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

using krellix2d::StrengthPlot;
using krellix2d::test::base;
using krellix2d::test::rc;
using krellix2d::test::robot;

namespace {

// Teams with ids 2 and 5, as a world where earlier teams were listed elsewhere might have.
std::vector<StrengthPlot::Team> twoTeams()
{
    return {{2, "Red", QColor(Qt::red)}, {5, "Green", QColor(Qt::green)}};
}

// Red robots fill row 0 and Green robots fill row 1, one per column, so no two share a cell.
// Neutral bases get team -1.
krellix::GameState frame(int redRobots, int greenRobots, int redBases, int greenBases, int neutralBases)
{
    krellix::GameState state;
    std::int32_t id = 0;
    for (int i = 0; i < redRobots; ++i)
        state.robots.push_back(robot({id++, 2, rc(0, i)}));
    for (int i = 0; i < greenRobots; ++i)
        state.robots.push_back(robot({id++, 5, rc(1, i)}));
    // Base ids restart at 0, apart from robot ids.
    id = 0;
    for (int i = 0; i < redBases; ++i)
        state.bases.push_back(base(id++, 2, rc(2, i)));
    for (int i = 0; i < greenBases; ++i)
        state.bases.push_back(base(id++, 5, rc(3, i)));
    for (int i = 0; i < neutralBases; ++i)
        state.bases.push_back(base(id++, -1, rc(4, i)));
    return state;
}

TEST(StrengthPlot, CountsEveryTeamsRobotsAndBasesPerFrame)
{
    StrengthPlot plot;
    plot.setTeams(twoTeams());
    // A robot of a team the plot does not know counts for nobody.
    krellix::GameState stray = frame(1, 0, 0, 0, 0);
    stray.robots.push_back(robot({50, 9, rc(5, 5)}));
    // Expected counts in team order: Red is index 0 and Green is index 1, whatever their ids (2
    // and 5). Neutral bases count for neither team.
    const struct {
        krellix::GameState state;
        std::int32_t red, green, redBases, greenBases;
    } frames[] = {
        {frame(0, 0, 1, 1, 2), 0, 0, 1, 1},
        {frame(3, 1, 1, 1, 2), 3, 1, 1, 1},
        {frame(2, 4, 0, 3, 1), 2, 4, 0, 3},
        {stray, 1, 0, 0, 0},
    };
    for (const auto& f : frames)
        plot.addFrame(f.state);
    ASSERT_EQ(plot.getFrameCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plot.getRobotCount(i, 0), frames[i].red);
        EXPECT_EQ(plot.getRobotCount(i, 1), frames[i].green);
        EXPECT_EQ(plot.getBaseCount(i, 0), frames[i].redBases);
        EXPECT_EQ(plot.getBaseCount(i, 1), frames[i].greenBases);
    }
    // Frame 4 is one past the last of the four frames.
    EXPECT_THROW(plot.getRobotCount(4, 0), std::out_of_range);

    // Setting teams again, even the same ones, drops every recorded frame.
    plot.setTeams(twoTeams());
    EXPECT_EQ(plot.getFrameCount(), 0);
}

TEST(StrengthPlot, ClicksAndDragsAskForTheFrameUnderTheMouse)
{
    StrengthPlot plot;
    plot.resize(400, 160);
    plot.setTeams(twoTeams());
    QSignalSpy clicked(&plot, &StrengthPlot::frameClicked);
    QTest::mouseClick(&plot, Qt::LeftButton, {}, QPoint(200, 50));
    EXPECT_EQ(clicked.count(), 0) << "no frames, nothing to jump to";

    // 101 frames, numbered 0 to 100, with Red's robot count cycling 0 to 6.
    for (int i = 0; i < 101; ++i)
        plot.addFrame(frame(i % 7, 1, 1, 1, 0));
    for (int target : {0, 1, 37, 50, 99, 100}) {
        SCOPED_TRACE(target);
        // cursorX gives a fractional x. Rounded to a pixel, frameAt must map it back to the same
        // frame, including both ends.
        EXPECT_EQ(plot.frameAt(static_cast<int>(std::lround(plot.cursorX(target)))), target);
    }
    // Positions outside the plot clamp to the first and last frame.
    EXPECT_EQ(plot.frameAt(-40), 0);
    EXPECT_EQ(plot.frameAt(5000), 100);

    const int x = static_cast<int>(std::lround(plot.cursorX(60)));
    QTest::mouseClick(&plot, Qt::LeftButton, {}, QPoint(x, 120));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.takeFirst().at(0).toInt(), 60);
    // takeFirst emptied the spy, so a count of 0 means the right click emitted nothing.
    QTest::mouseClick(&plot, Qt::RightButton, {}, QPoint(x, 120));
    EXPECT_EQ(clicked.count(), 0);
}

// The colour of the plot's curve nearest to the top of a pixel column, or none.
int highestPixelOf(const QImage& image, int x, const QColor& color)
{
    // Scans from the top and returns the row of the first pixel whose summed channel distance is
    // under 60, which tolerates antialiased edges. For example, (230, 20, 10) against red is 25 +
    // 20 + 10 = 55, so it matches.
    for (int y = 0; y < image.height(); ++y) {
        const QColor pixel = image.pixelColor(x, y);
        if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                std::abs(pixel.blue() - color.blue()) <
            60)
            return y;
    }
    return -1;
}

TEST(StrengthPlot, AOneFrameSpikeSurvivesDownsamplingAndTheCursorIsDrawn)
{
    StrengthPlot plot;
    plot.resize(300, 200);
    plot.setTeams(twoTeams());
    // Far more frames than pixel columns; one frame in the middle, not the
    // first of its pixel column, has a spike.
    const int spike = 2503;
    // 5000 frames on a 300-pixel plot, with 10 Red robots each, except 40 at frame 2503.
    for (int i = 0; i < 5000; ++i)
        plot.addFrame(frame(i == spike ? 40 : 10, 0, 1, 0, 0));
    // Puts the cursor at frame 4000 so that it is drawn.
    plot.setCurrentFrame(4000);

    const QImage image = plot.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const int spikeX = static_cast<int>(plot.cursorX(spike));
    int spikeTop = -1;
    // The spike may land a column or two beside cursorX, so the topmost red within two pixels
    // either side is taken.
    for (int x = spikeX - 2; x <= spikeX + 2; ++x) {
        const int y = highestPixelOf(image, x, Qt::red);
        if (y >= 0 && (spikeTop < 0 || y < spikeTop))
            spikeTop = y;
    }
    const int plainTop = highestPixelOf(image, static_cast<int>(plot.cursorX(1000)), Qt::red);
    ASSERT_GE(spikeTop, 0);
    ASSERT_GE(plainTop, 0);
    // 40 against 10 on the same scale: the spike reaches far higher.
    EXPECT_LT(spikeTop + 40, plainTop);

    const int cursorX = static_cast<int>(plot.cursorX(4000));
    // Only the current frame's column carries the white cursor; frame 3000's column must have
    // none.
    EXPECT_NE(highestPixelOf(image, cursorX, Qt::white), -1);
    EXPECT_EQ(highestPixelOf(image, static_cast<int>(plot.cursorX(3000)), Qt::white), -1);
}

// Lines added frame by frame give the same picture as drawing the curves
// anew, with one point per frame and with many frames per pixel column.
TEST(StrengthPlot, FramesAddedOneByOneDrawWhatARedrawDraws)
{
    // 40 frames give several pixels per frame; 3000 give many frames per pixel column on 300
    // pixels.
    for (const int frames : {40, 3000}) {
        SCOPED_TRACE(frames);
        StrengthPlot plot;
        plot.resize(300, 200);
        plot.setTeams(twoTeams());
        const auto strength = [](int i) {
            // Counts vary by frame, and from frame 700 on they rise, so every added frame changes
            // the curves.
            return frame(5 + i % 4 + i / 700, 3 - i % 3, 1 + (i / 9) % 2, i % 50 == 0, 0);
        };
        for (int i = 0; i < frames; ++i)
            plot.addFrame(strength(i));
        // Painting here makes the next twenty frames be drawn on top of an existing picture, with
        // a paint every seventh frame.
        plot.grab();
        const int span = plot.getTimeSpan();
        for (int i = frames; i < frames + 20; ++i) {
            plot.addFrame(strength(i));
            if (i % 7 == 0)
                plot.grab();
        }
        // Had the span changed, the whole plot would rescale, and the picture would not show
        // frames added one by one.
        ASSERT_EQ(plot.getTimeSpan(), span) << "the time axis still had room";
        const QImage added = plot.grab().toImage();
        // Resizing away and back makes the plot draw its curves anew at the same size, for
        // comparison.
        plot.resize(301, 200);
        plot.grab();
        plot.resize(300, 200);
        const QImage redrawn = plot.grab().toImage();
        EXPECT_TRUE(added == redrawn);
    }
}

TEST(StrengthPlot, TheTimeAxisLeavesRoomWhileFramesArriveAndFitsWhenTheyStop)
{
    StrengthPlot plot;
    plot.resize(400, 160);
    plot.setTeams(twoTeams());
    for (int i = 0; i < 70; ++i)
        plot.addFrame(frame(1, 1, 1, 1, 0));
    // 70 frames get a span of 128, leaving room for 58 more.
    EXPECT_EQ(plot.getTimeSpan(), 128);
    // Frame 69 lies more than 100 pixels left of frame 127, so the free room is visible.
    EXPECT_LT(plot.cursorX(69), plot.cursorX(127) - 100);
    // Once no frames arrive, the span shrinks to fit the 70 frames, within 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return plot.getTimeSpan() == 70; }, 5000));
    // Fitted, the last frame sits at x 393 on the 400-pixel plot.
    EXPECT_DOUBLE_EQ(plot.cursorX(69), 400 - 6 - 1);
    plot.addFrame(frame(1, 1, 1, 1, 0));
    // One more frame after fitting doubles the span, from 70 to 140.
    EXPECT_EQ(plot.getTimeSpan(), 140);
}

} // namespace
