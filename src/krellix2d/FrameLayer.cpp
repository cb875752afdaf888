/*
 * Paints the frame's bases and robots in one graphics item and chooses between the full look and a
 * fast mode on each paint, by the painter's scale. Positions come from the Environment and colours
 * from team ids. The item's bounding rectangle is whatever setArea last set, and setFrame only
 * swaps the shared frame. Both modes draw only objects whose centre, or whose shot target, lies in
 * the exposed rectangle widened by REACH.
 */
#include "krellix2d/FrameLayer.h"

#include "krellix2d/Environment.h"

#include <QLine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace krellix2d {

namespace {

// Bars above an object and the shots of robots just outside the exposed
// rectangle reach into it.
constexpr qreal REACH = 60;

} // namespace

FrameLayer::FrameLayer(const Environment& env, qreal robotDiameter, qreal baseSide)
    : env(env), look(robotDiameter, baseSide)
{
    // Without this flag exposedRect is not filled in, and paint relies on it to skip objects
    // outside the view.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    setAcceptedMouseButtons(Qt::NoButton);
}

void FrameLayer::setFrame(std::shared_ptr<const krellix::GameState> value)
{
    frame = std::move(value);
}

void FrameLayer::setArea(const QRectF& value)
{
    // boundingRect returns area, so the scene must be told before area changes.
    prepareGeometryChange();
    area = value;
}

void FrameLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (!frame)
        return;
    // The scale of scene units to device pixels: a view shown at half size gives 0.5, which still
    // draws in full.
    const qreal scale = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    const QRectF exposed = option->exposedRect.adjusted(-REACH, -REACH, REACH, REACH);
    if (scale >= FULL_DETAIL_SCALE)
        paintFull(*painter, exposed);
    else
        paintSimple(*painter, exposed, scale);
}

void FrameLayer::paintFull(QPainter& painter, const QRectF& exposed) const
{
    for (const krellix::BaseState& base : frame->bases) {
        const QPointF centre = env.getCellPosition(base.coord);
        if (exposed.contains(centre))
            look.paintBase(painter, base, centre, env.getTeamColor(base.teamId));
    }
    for (const krellix::RobotState& robot : frame->robots) {
        const QPointF centre = env.getCellPosition(robot.coord);
        const QPointF target = robot.shooting ? env.getCellPosition(robot.shootCoord) : centre;
        // A robot outside the view whose shot lands inside it is still drawn, so that its shot
        // line appears.
        if (exposed.contains(centre) || (robot.shooting && exposed.contains(target)))
            look.paintRobot(painter, robot, centre, target, env.getTeamColor(robot.teamId));
    }
}

// In device pixels, without smoothing: the raster engine's fastest path.
void FrameLayer::paintSimple(QPainter& painter, const QRectF& exposed, qreal scale) const
{
    const QTransform toDevice = painter.worldTransform();
    // All drawing below uses an identity transform, so positions and the visible rectangle are
    // taken to device pixels first.
    const QRect visible = toDevice.mapRect(exposed).toAlignedRect();
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);

    // A robot shape 20 wide at scale 0.25 gives lround(4.5) = 5 pixels. The minimums of 2 and 3
    // keep objects from vanishing when zoomed far out.
    const int robotSide = std::max(2, static_cast<int>(std::lround(look.getRobotShape().width() * scale * 0.9)));
    const int baseSide = std::max(3, static_cast<int>(std::lround(look.getBaseShape().width() * scale)));
    const auto square = [](const QPointF& centre, int side) {
        // floor rounds negative positions down as well. Centre (10.7, 3.2) with side 5 gives a
        // square from (8, 1).
        return QRect(static_cast<int>(std::floor(centre.x())) - side / 2,
                     static_cast<int>(std::floor(centre.y())) - side / 2, side, side);
    };

    painter.setPen(Qt::black);
    for (const krellix::BaseState& base : frame->bases) {
        const QPointF centre = toDevice.map(env.getCellPosition(base.coord));
        if (!visible.contains(centre.toPoint()))
            continue;
        const QRect shape = square(centre, baseSide);
        painter.fillRect(shape, env.getTeamColor(base.teamId));
        // The outline is drawn one pixel smaller so that it stays inside the filled square when
        // drawn without smoothing.
        painter.drawRect(shape.adjusted(0, 0, -1, -1));
    }

    // Shots first, so that robots stay visible on top of them; one batch per team colour.
    std::map<std::int32_t, std::vector<QLineF>> shots;
    // The map groups shots by team id, so the teams' batches are drawn in ascending id order.
    for (const krellix::RobotState& robot : frame->robots) {
        if (!robot.shooting)
            continue;
        const QPointF from = toDevice.map(env.getCellPosition(robot.coord));
        const QPointF to = toDevice.map(env.getCellPosition(robot.shootCoord));
        if (visible.contains(from.toPoint()) || visible.contains(to.toPoint()))
            shots[robot.teamId].emplace_back(from, to);
    }
    for (const auto& [teamId, lines] : shots) {
        painter.setPen(QPen(env.getTeamColor(teamId).darker(150), 1));
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }

    for (const krellix::RobotState& robot : frame->robots) {
        const QPointF centre = toDevice.map(env.getCellPosition(robot.coord));
        if (!visible.contains(centre.toPoint()))
            continue;
        const QRect shape = square(centre, robotSide);
        // Drawn before the team colour, so only a one-pixel white ring shows around a robot whose
        // budget was exceeded.
        if (robot.budgetExceeded)
            painter.fillRect(shape.adjusted(-1, -1, 1, 1), Qt::white);
        painter.fillRect(shape, env.getTeamColor(robot.teamId));
    }
    // Gives back the transform and smoothing hint that were in force before this method.
    painter.restore();
}

} // namespace krellix2d
