/*
 * Counts each incoming frame per team with a TeamTally and appends the row to one flat vector. It
 * grows the axes ahead of the data and then repaints. If nothing forced a full redraw, paintEvent
 * only adds the frames after drawnFrames to the kept image; otherwise it renders the image again.
 * Each batch of counts restarts a single-shot timer, whose timeout fits the axes to the recording.
 * Mouse presses and drags map a widget x back to a frame.
 */
#include "krellix2d/StrengthPlot.h"

#include "krellix2d/ColorContrast.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace krellix2d {

namespace {

const QColor BACKGROUND(38, 42, 46);
const QColor FRAME(90, 96, 102);
const QColor LABEL(200, 204, 208);
const QColor CURSOR(255, 255, 255);

// These are margins in logical pixels; LEFT also holds the count labels, which drawFrame
// right-aligns 4 pixels short of the panel.
constexpr qreal LEFT = 36;
constexpr qreal RIGHT = 6;
constexpr qreal TOP = 4;
constexpr qreal BOTTOM = 4;
constexpr qreal GAP = 6;
// Share of the height for the robots; the bases take the rest.
constexpr qreal ROBOT_SHARE = 0.6;
// Space kept free at the top of each panel for its title; valueY maps the panel's top count to
// just below it.
constexpr qreal TITLE = 14;
// The first time axis of a game, in frames.
constexpr int FIRST_TIME_SPAN = 64;
// How long frames must stop arriving before the axes are fitted to the recording.
constexpr int SETTLE_MS = 300;

// A top for the count axis that leaves room for growth.
std::int32_t roomyTop(std::int32_t maximum)
{
    // For example, a maximum of 10 gives 15, and a maximum of 1 or 3 gives the floor of 4.
    return std::max<std::int32_t>(4, maximum + maximum / 2);
}

} // namespace

StrengthPlot::StrengthPlot(QWidget* parent) : QWidget(parent), settleTimer(this)
{
    setObjectName("strengthPlot");
    // The image drawn in paintEvent covers the whole widget, so Qt does not need to clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    // Because addCounts restarts the timer for every batch, it fires only once SETTLE_MS have
    // passed without a new frame.
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(SETTLE_MS);
    connect(&settleTimer, &QTimer::timeout, this, &StrengthPlot::settle);
}

void StrengthPlot::setTeams(std::vector<Team> value)
{
    teams = std::move(value);
    std::vector<std::int32_t> ids;
    lineColors.clear();
    for (const Team& team : teams) {
        ids.push_back(team.id);
        lineColors.push_back(ColorContrast::readableOn(team.color, BACKGROUND));
    }
    // The ids are in team order, so the positions in each tallied row match the positions in
    // teams.
    tally = TeamTally(ids);
    counts.clear();
    frameCount = 0;
    currentFrame = 0;
    maxRobots = 0;
    maxBases = 0;
    // The smallest axes keep the divisors timeSpan - 1 in cursorX and column, and the panel top in
    // valueY, from being zero.
    timeSpan = 2;
    robotTop = 1;
    baseTop = 1;
    // Stopping the timer keeps a settle left over from the previous game from firing on the empty
    // one.
    settleTimer.stop();
    invalidate();
}

QColor StrengthPlot::getBackground()
{
    return BACKGROUND;
}

QColor StrengthPlot::getLineColor(std::size_t teamPosition) const
{
    return lineColors.at(teamPosition);
}

void StrengthPlot::addFrame(const krellix::GameState& state)
{
    // The row is zeroed and holds the robot counts in team order, followed by the base counts.
    std::vector<std::int32_t> row(2 * teams.size(), 0);
    tally.count(state, row.data());
    addCounts(row);
}

void StrengthPlot::addCounts(const std::vector<std::int32_t>& rows)
{
    const std::size_t teamCount = teams.size();
    const std::size_t rowSize = 2 * teamCount;
    // With no teams nothing is recorded, and frameCount stays 0.
    if (rowSize == 0 || rows.empty())
        return;
    counts.insert(counts.end(), rows.begin(), rows.end());
    const int added = static_cast<int>(rows.size() / rowSize);
    for (std::size_t at = 0; at + rowSize <= rows.size(); at += rowSize) {
        for (std::size_t i = 0; i < teamCount; ++i) {
            maxRobots = std::max(maxRobots, rows[at + i]);
            maxBases = std::max(maxBases, rows[at + teamCount + i]);
        }
    }
    frameCount += added;

    // For example, timeSpan stays 2 until the third frame, which sets it to 64; frame 65 doubles
    // it to 128. After a settle to 100 frames, the 101st frame doubles it to 200.
    if (frameCount > timeSpan) {
        timeSpan = std::max(FIRST_TIME_SPAN, timeSpan);
        while (timeSpan < frameCount)
            timeSpan *= 2;
        invalidate();
    }
    // A settle leaves robotTop at exactly maxRobots, so the next higher count rescales with room
    // to spare: 11 gives 16.
    if (maxRobots > robotTop) {
        robotTop = roomyTop(maxRobots);
        invalidate();
    }
    if (maxBases > baseTop) {
        baseTop = roomyTop(maxBases);
        invalidate();
    }
    // If nothing invalidated the image, the repaint only appends the new frames to it.
    settleTimer.start();
    update();
}

void StrengthPlot::settle()
{
    settleTimer.stop();
    // The floors of 2 and 1 match the initial axes and keep their divisors positive. Fitting can
    // also shrink an axis, for example from 128 frames down to 100.
    const int fittedSpan = std::max(frameCount, 2);
    const std::int32_t fittedRobots = std::max(maxRobots, 1);
    const std::int32_t fittedBases = std::max(maxBases, 1);
    // If the axes already fit, the kept image is still valid and is not redrawn.
    if (timeSpan == fittedSpan && robotTop == fittedRobots && baseTop == fittedBases)
        return;
    timeSpan = fittedSpan;
    robotTop = fittedRobots;
    baseTop = fittedBases;
    invalidate();
}

void StrengthPlot::invalidate()
{
    drawnFrames = -1;
    update();
}

void StrengthPlot::setCurrentFrame(int index)
{
    if (index == currentFrame)
        return;
    currentFrame = index;
    update();
}

std::int32_t StrengthPlot::getRobotCount(int frame, std::size_t teamPosition) const
{
    // Frame f's row starts at f * 2 * n. For example, with 3 teams the base count of team 1 in
    // frame 2 is at 2*6 + 3 + 1 = 16.
    return counts.at(static_cast<std::size_t>(frame) * 2 * teams.size() + teamPosition);
}

std::int32_t StrengthPlot::getBaseCount(int frame, std::size_t teamPosition) const
{
    return counts.at(static_cast<std::size_t>(frame) * 2 * teams.size() + teams.size() + teamPosition);
}

std::int32_t StrengthPlot::count(int frame, std::size_t series) const
{
    return counts[static_cast<std::size_t>(frame) * 2 * teams.size() + series];
}

QRectF StrengthPlot::robotPanel() const
{
    // For example, at 160 pixels high the panels share 146 pixels: the robots get 87.6, and the
    // bases get 58.4 starting at 97.6.
    const qreal height = std::max<qreal>(0, this->height() - TOP - BOTTOM - GAP);
    return QRectF(LEFT, TOP, std::max<qreal>(1, width() - LEFT - RIGHT), height * ROBOT_SHARE);
}

QRectF StrengthPlot::basePanel() const
{
    const QRectF robots = robotPanel();
    return QRectF(LEFT, robots.bottom() + GAP, robots.width(),
                  std::max<qreal>(0, height() - BOTTOM - robots.bottom() - GAP));
}

StrengthPlot::Panel StrengthPlot::panel(bool robots) const
{
    // In a series index, the robots come first and the bases start at teams.size().
    return robots ? Panel{robotPanel(), 0, robotTop} : Panel{basePanel(), teams.size(), baseTop};
}

bool StrengthPlot::isFolded() const
{
    // For example, a 358-pixel panel folds once timeSpan reaches 512.
    return timeSpan > static_cast<int>(robotPanel().width());
}

qreal StrengthPlot::cursorX(int frame) const
{
    const QRectF area = robotPanel();
    // Frame 0 lands on the left edge and frame timeSpan - 1 on the last pixel column. With a
    // 358-pixel panel and timeSpan 64, frame 32 lands at 36 + 357*32/63 ≈ 217.3.
    return area.left() + (area.width() - 1) * frame / (timeSpan - 1);
}

int StrengthPlot::column(int frame) const
{
    // This is the same mapping as cursorX, truncated to a whole column, and it groups frames into
    // pixel columns when the axis is folded.
    return static_cast<int>((robotPanel().width() - 1) * frame / (timeSpan - 1));
}

int StrengthPlot::frameAt(int x) const
{
    if (frameCount <= 0)
        return -1;
    const QRectF area = robotPanel();
    // This is the inverse of cursorX, rounded to the nearest frame. The clamp maps clicks past the
    // recorded frames, or left of the panel, to its ends.
    const qreal share = area.width() > 1 ? (x - area.left()) / (area.width() - 1) : 0;
    const int frame = static_cast<int>(std::lround(share * (timeSpan - 1)));
    return std::clamp(frame, 0, frameCount - 1);
}

qreal StrengthPlot::valueY(const Panel& area, std::int32_t value) const
{
    const qreal top = area.area.top() + TITLE;
    const qreal bottom = area.area.bottom() - 2;
    // For example, in a robot panel from 4 to 91.6 with top 15, a count of 5 maps to 89.6 -
    // 71.6*5/15 ≈ 65.7.
    return bottom - (bottom - top) * value / std::max(area.top, 1);
}

void StrengthPlot::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // A resize, or a move to a screen with another pixel ratio, forces a full redraw.
    if (curves.size() != size() * ratio || curves.devicePixelRatioF() != ratio)
        drawnFrames = -1;
    if (drawnFrames < 0) {
        renderCurves();
    } else if (drawnFrames < frameCount) {
        QPainter painter(&curves);
        drawCurves(painter, drawnFrames);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, curves);
    if (frameCount == 0)
        return;
    // The cursor is drawn on the widget rather than into the image, so moving it never redraws the
    // curves. Adding 0.5 centres the one-pixel pen on a pixel column.
    const qreal x = std::floor(cursorX(currentFrame)) + 0.5;
    painter.setPen(QPen(CURSOR, 1));
    painter.drawLine(QPointF(x, robotPanel().top()), QPointF(x, basePanel().bottom()));
}

void StrengthPlot::renderCurves()
{
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels, and the ratio lets painters on it use widget
    // coordinates.
    curves = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    curves.setDevicePixelRatio(ratio);
    curves.fill(BACKGROUND);
    QPainter painter(&curves);
    drawFrame(painter, robotPanel(), QStringLiteral("Robots"), robotTop);
    drawFrame(painter, basePanel(), QStringLiteral("Bases"), baseTop);
    drawCurves(painter, 0);
}

void StrengthPlot::drawFrame(QPainter& painter, const QRectF& area, const QString& title, std::int32_t top)
{
    if (area.height() < 2)
        return;
    painter.setPen(QPen(FRAME, 1));
    painter.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one keeps the right and bottom edges of the one-pixel pen inside
    // the panel.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.setPen(LABEL);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.drawText(area.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, title);
    const QRectF labels(0, area.top(), LEFT - 4, area.height());
    painter.drawText(labels, Qt::AlignRight | Qt::AlignTop, QString::number(top));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
}

// Draws the frames from the given one on, over what is drawn already. Lines
// are aliased and one pixel wide, the rasteriser's fast path, so that a line
// drawn again in the same place gives the same pixels.
void StrengthPlot::drawCurves(QPainter& painter, int from)
{
    // drawnFrames is set before the early return, so a panel too small to draw is not retried on
    // every paint.
    drawnFrames = frameCount;
    if (frameCount == 0 || robotPanel().height() < 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    const std::size_t seriesCount = 2 * teams.size();
    if (!isFolded()) {
        std::vector<QLineF> lines;
        for (std::size_t series = 0; series < seriesCount; ++series) {
            const Panel area = panel(series < teams.size());
            lines.clear();
            // Each segment joins frame - 1 to frame, so continuing from drawnFrames first draws
            // the link from the last frame already drawn. With 10 drawn and 12 recorded, it adds
            // segments 9→10 and 10→11.
            for (int frame = std::max(from, 1); frame < frameCount; ++frame)
                lines.emplace_back(cursorX(frame - 1), valueY(area, count(frame - 1, series)), cursorX(frame),
                                   valueY(area, count(frame, series)));
            // A team's robot curve and base curve share its colour.
            painter.setPen(QPen(lineColors[series % teams.size()], 1));
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        }
        return;
    }
    // Only a fresh image starts the bars at column 0 with frame 0's counts; otherwise the last
    // column's bars carry over from the previous call.
    if (from == 0) {
        barColumn = 0;
        barLow.assign(seriesCount, 0);
        barHigh.assign(seriesCount, 0);
        for (std::size_t series = 0; series < seriesCount; ++series)
            barLow[series] = barHigh[series] = count(0, series);
    }
    // A column is drawn again whole, every curve in order, whenever it
    // grows: its earlier bars lie within the new ones, so the curves stack
    // in the column as they would in a drawing made at once.
    for (int frame = std::max(from, 1); frame < frameCount; ++frame) {
        // For example, with 358 pixels and timeSpan 1024, frames 0 to 2 fall in column 0 and frame
        // 3 starts column 1. Column 1 then begins with frame 2's counts, so its bars join those of
        // column 0.
        const int frameColumn = column(frame);
        if (frameColumn != barColumn) {
            drawBars(painter);
            barColumn = frameColumn;
            for (std::size_t series = 0; series < seriesCount; ++series)
                barLow[series] = barHigh[series] = count(frame - 1, series);
        }
        for (std::size_t series = 0; series < seriesCount; ++series) {
            const std::int32_t value = count(frame, series);
            barLow[series] = std::min(barLow[series], value);
            barHigh[series] = std::max(barHigh[series], value);
        }
    }
    // The last column may still grow, and the next call redraws it.
    drawBars(painter);
}

void StrengthPlot::drawBars(QPainter& painter)
{
    // Filled one pixel wide rather than stroked: a stroked line of no length
    // is drawn or not depending on what was drawn before it.
    const qreal x = robotPanel().left() + barColumn;
    for (std::size_t series = 0; series < barLow.size(); ++series) {
        const Panel area = panel(series < teams.size());
        // A higher count has a smaller y, so top comes from barHigh. The +1 in the height gives
        // even a bar whose low and high are equal one pixel.
        const qreal top = std::floor(valueY(area, barHigh[series]));
        const qreal bottom = std::floor(valueY(area, barLow[series]));
        painter.fillRect(QRectF(x, top, 1, bottom - top + 1), lineColors[series % teams.size()]);
    }
}

void StrengthPlot::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and any press on an empty plot, go to QWidget's default handling.
    if (event->button() != Qt::LeftButton || frameCount == 0)
        return QWidget::mousePressEvent(event);
    emit frameClicked(frameAt(event->pos().x()));
}

void StrengthPlot::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the left button held asks for each frame the mouse passes over.
    if (!(event->buttons() & Qt::LeftButton) || frameCount == 0)
        return QWidget::mouseMoveEvent(event);
    emit frameClicked(frameAt(event->pos().x()));
}

} // namespace krellix2d
