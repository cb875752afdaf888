#include "krellix2d/StrengthPlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace krellix2d {

namespace {

const QColor BACKGROUND(38, 42, 46);
const QColor FRAME(90, 96, 102);
const QColor LABEL(200, 204, 208);
const QColor CURSOR(255, 255, 255);

constexpr qreal LEFT = 36;
constexpr qreal RIGHT = 6;
constexpr qreal TOP = 4;
constexpr qreal BOTTOM = 4;
constexpr qreal GAP = 6;
// Share of the height for the robots; the bases take the rest.
constexpr qreal ROBOT_SHARE = 0.6;
constexpr qreal TITLE = 14;

} // namespace

StrengthPlot::StrengthPlot(QWidget* parent) : QWidget(parent)
{
    setObjectName("strengthPlot");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
}

void StrengthPlot::setTeams(std::vector<Team> value)
{
    teams = std::move(value);
    positionOfTeam.clear();
    for (std::size_t i = 0; i < teams.size(); ++i) {
        const std::int32_t id = teams[i].id;
        if (id < 0)
            continue;
        if (static_cast<std::size_t>(id) >= positionOfTeam.size())
            positionOfTeam.resize(static_cast<std::size_t>(id) + 1, -1);
        positionOfTeam[static_cast<std::size_t>(id)] = static_cast<int>(i);
    }
    counts.clear();
    frameCount = 0;
    currentFrame = 0;
    maxRobots = 0;
    maxBases = 0;
    curvesFrameCount = -1;
    update();
}

void StrengthPlot::addFrame(const krellix::GameState& state)
{
    const std::size_t teamCount = teams.size();
    const std::size_t start = counts.size();
    counts.resize(start + 2 * teamCount, 0);
    std::int32_t* robots = counts.data() + start;
    std::int32_t* bases = robots + teamCount;
    const auto positionOf = [this](std::int32_t teamId) {
        return teamId >= 0 && static_cast<std::size_t>(teamId) < positionOfTeam.size()
                   ? positionOfTeam[static_cast<std::size_t>(teamId)]
                   : -1;
    };
    for (const krellix::RobotState& robot : state.robots) {
        const int position = positionOf(robot.teamId);
        if (position >= 0)
            ++robots[position];
    }
    for (const krellix::BaseState& base : state.bases) {
        const int position = positionOf(base.teamId);
        if (position >= 0)
            ++bases[position];
    }
    for (std::size_t i = 0; i < teamCount; ++i) {
        maxRobots = std::max(maxRobots, robots[i]);
        maxBases = std::max(maxBases, bases[i]);
    }
    ++frameCount;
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
    return counts.at(static_cast<std::size_t>(frame) * 2 * teams.size() + teamPosition);
}

std::int32_t StrengthPlot::getBaseCount(int frame, std::size_t teamPosition) const
{
    return counts.at(static_cast<std::size_t>(frame) * 2 * teams.size() + teams.size() + teamPosition);
}

QRectF StrengthPlot::robotPanel() const
{
    const qreal height = std::max<qreal>(0, this->height() - TOP - BOTTOM - GAP);
    return QRectF(LEFT, TOP, std::max<qreal>(1, width() - LEFT - RIGHT), height * ROBOT_SHARE);
}

QRectF StrengthPlot::basePanel() const
{
    const QRectF robots = robotPanel();
    return QRectF(LEFT, robots.bottom() + GAP, robots.width(),
                  std::max<qreal>(0, height() - BOTTOM - robots.bottom() - GAP));
}

qreal StrengthPlot::cursorX(int frame) const
{
    const QRectF panel = robotPanel();
    if (frameCount <= 1)
        return panel.left();
    return panel.left() + (panel.width() - 1) * frame / (frameCount - 1);
}

int StrengthPlot::frameAt(int x) const
{
    if (frameCount <= 0)
        return -1;
    const QRectF panel = robotPanel();
    const qreal share = panel.width() > 1 ? (x - panel.left()) / (panel.width() - 1) : 0;
    const int frame = static_cast<int>(std::lround(share * (frameCount - 1)));
    return std::clamp(frame, 0, frameCount - 1);
}

void StrengthPlot::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (curves.size() != pixels || curvesFrameCount != frameCount || curves.devicePixelRatioF() != ratio)
        renderCurves();
    QPainter painter(this);
    painter.drawImage(0, 0, curves);
    if (frameCount == 0)
        return;
    const qreal x = std::round(cursorX(currentFrame)) + 0.5;
    painter.setPen(QPen(CURSOR, 1));
    painter.drawLine(QPointF(x, robotPanel().top()), QPointF(x, basePanel().bottom()));
}

void StrengthPlot::renderCurves()
{
    const qreal ratio = devicePixelRatioF();
    curves = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    curves.setDevicePixelRatio(ratio);
    curves.fill(BACKGROUND);
    curvesFrameCount = frameCount;
    QPainter painter(&curves);
    drawPanel(painter, robotPanel(), QStringLiteral("Robots"), 0, maxRobots);
    drawPanel(painter, basePanel(), QStringLiteral("Bases"), teams.size(), maxBases);
}

void StrengthPlot::drawPanel(QPainter& painter, const QRectF& panel, const QString& title, std::size_t offset,
                             std::int32_t maximum)
{
    if (panel.height() < 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(FRAME, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(panel.adjusted(0, 0, -1, -1));
    painter.setPen(LABEL);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.drawText(panel.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, title);
    const QRectF labels(0, panel.top(), LEFT - 4, panel.height());
    painter.drawText(labels, Qt::AlignRight | Qt::AlignTop, QString::number(maximum));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
    if (frameCount == 0 || teams.empty())
        return;

    const qreal top = panel.top() + TITLE;
    const qreal bottom = panel.bottom() - 2;
    const qreal scale = (bottom - top) / std::max(maximum, 1);
    const std::size_t stride = 2 * teams.size();
    const int columns = std::max(1, static_cast<int>(panel.width()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF line;
    for (std::size_t team = 0; team < teams.size(); ++team) {
        const std::int32_t* series = counts.data() + offset + team;
        line.clear();
        if (frameCount <= columns) {
            line.reserve(frameCount);
            for (int frame = 0; frame < frameCount; ++frame)
                line << QPointF(cursorX(frame), bottom - series[frame * stride] * scale);
        } else {
            // More frames than pixel columns: each column shows the lowest
            // and highest count of the frames it covers.
            line.reserve(2 * columns);
            const qreal left = panel.left();
            for (int column = 0; column < columns; ++column) {
                const long long first = static_cast<long long>(column) * frameCount / columns;
                const long long end = static_cast<long long>(column + 1) * frameCount / columns;
                std::int32_t low = series[first * stride];
                std::int32_t high = low;
                for (long long frame = first + 1; frame < end; ++frame) {
                    const std::int32_t value = series[frame * stride];
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
                line << QPointF(left + column, bottom - high * scale) << QPointF(left + column, bottom - low * scale);
            }
        }
        painter.setPen(QPen(teams[team].color, 1.5));
        painter.drawPolyline(line);
    }
}

void StrengthPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || frameCount == 0)
        return QWidget::mousePressEvent(event);
    emit frameClicked(frameAt(event->pos().x()));
}

void StrengthPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || frameCount == 0)
        return QWidget::mouseMoveEvent(event);
    emit frameClicked(frameAt(event->pos().x()));
}

} // namespace krellix2d
