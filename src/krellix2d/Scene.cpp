/*
 * Keeps the graphics scene of a battle: the field set up by init, the frame shown, the team
 * colours and names, and the selected object. init builds the GameField and fits the view to it.
 * Each update hands the frame to the FrameLayer and moves the SelectionMarker to the selected
 * object in that frame. Lookups by scene position find the field's cell, then search the shown
 * frame, robots before bases.
 */
#include "krellix2d/Scene.h"

#include "krellix2d/BattleCanvas.h"
#include "krellix2d/FrameLayer.h"
#include "krellix2d/ToolTips.h"

#include <QGraphicsView>

#include <algorithm>
#include <cmath>

namespace krellix2d {

namespace {

const QColor& noTeamColor()
{
    static const QColor white(Qt::white);
    return white;
}

QColor teamColorAt(std::size_t position)
{
    static const Qt::GlobalColor colors[] = {Qt::red,        Qt::green,    Qt::yellow,      Qt::blue,
                                             Qt::magenta,    Qt::cyan,     Qt::darkRed,     Qt::darkGreen,
                                             Qt::darkYellow, Qt::darkBlue, Qt::darkMagenta, Qt::darkCyan};
    // Colours repeat after twelve teams: the thirteenth team, at position 12, is red again.
    return QColor(colors[position % 12]);
}

template <typename State> const State* findAt(const std::vector<State>& objects, const krellix::Coord& coord)
{
    const auto found =
        std::find_if(objects.begin(), objects.end(), [&coord](const State& state) { return state.coord == coord; });
    // The first object on the coordinate is returned.
    return found == objects.end() ? nullptr : &*found;
}

} // namespace

const krellix::ActiveGameObjectState* findObject(const krellix::GameState& state, const ObjectRef& object)
{
    // Objects are matched by kind and id, never by position, so a selection follows a robot as it
    // moves; kind None finds nothing.
    const auto sameId = [&object](const krellix::ActiveGameObjectState& candidate) {
        return candidate.id == object.id;
    };
    if (object.kind == ObjectRef::Kind::Robot) {
        const auto found = std::find_if(state.robots.begin(), state.robots.end(), sameId);
        return found == state.robots.end() ? nullptr : &*found;
    }
    if (object.kind == ObjectRef::Kind::Base) {
        const auto found = std::find_if(state.bases.begin(), state.bases.end(), sameId);
        return found == state.bases.end() ? nullptr : &*found;
    }
    return nullptr;
}

Scene::Scene(QGraphicsView* view) : view(view), canvas(std::make_unique<BattleCanvas>(*this)), cellSize(40)
{
    layer = new FrameLayer(*this, cellSize * 0.5f, cellSize / std::sqrt(2.0) * 0.9f);
    canvas->addItem(layer);
    view->setScene(canvas.get());
}

Scene::~Scene()
{
    // The marker is made on the canvas, so it is released first and the canvas last.
    marker.reset();
    // The view may outlive this scene; it must not keep pointing at it.
    if (view->scene() == canvas.get())
        view->setScene(nullptr);
    canvas.reset();
}

void Scene::init(const krellix::GameInitState& state)
{
    marker.reset();
    game_field = std::make_unique<GameField>(state, cellSize * 0.5f);
    selection = ObjectRef();
    // Colours go by a team's position in the list, names by its id.
    for (std::size_t i = 0; i < state.teams.size(); ++i)
        teamColors[state.teams[i].id] = teamColorAt(i);
    for (const krellix::TeamInfo& team : state.teams)
        teamNames[team.id] = QString::fromStdString(team.name);
    // Fixed to the field with room for the bars of the outer robots, so that
    // range outlines reaching past the field neither widen the scroll area
    // nor bring up scroll bars.
    const qreal margin = cellSize / 2;
    const QRectF field = game_field->getBounds();
    // With cellSize 40 the margin is 20, and a null field still gives a 40 by 40 area around the
    // origin.
    const QRectF area = (field.isNull() ? QRectF(0, 0, 0, 0) : field).adjusted(-margin, -margin, margin, margin);
    canvas->setSceneRect(area);
    layer->setArea(area);
    canvas->invalidate(area, QGraphicsScene::BackgroundLayer);
    view->fitInView(area, Qt::KeepAspectRatio);
}

void Scene::update(std::shared_ptr<const krellix::GameState> frame)
{
    // The frame is kept so that later lookups by position and the selection marker read this same
    // frame.
    shown = std::move(frame);
    layer->setFrame(shown);
    view->viewport()->update();
    // The marker follows the selection into each new frame; an object absent from the frame is
    // passed as nullptr.
    if (marker && !selection.isNone())
        marker->show(shown ? findObject(*shown, selection) : nullptr);
}

void Scene::update(const krellix::GameState& frame)
{
    // The frame is copied into a new shared state, which the layer and the scene then share.
    update(std::make_shared<const krellix::GameState>(frame));
}

void Scene::select(const ObjectRef& object)
{
    selection = object;
    // Before init there is no field, so the selection is only remembered; the marker is made at
    // the first select after init.
    if (!game_field)
        return;
    if (!marker)
        marker = std::make_unique<SelectionMarker>(canvas.get(), game_field.get());
    marker->show(shown ? findObject(*shown, selection) : nullptr);
}

void Scene::clearSelection()
{
    selection = ObjectRef();
    if (marker)
        marker->show(nullptr);
}

ObjectRef Scene::findObjectAt(const QPointF& scenePos) const
{
    if (!game_field || !shown)
        return {};
    const std::optional<krellix::Coord> cell = game_field->cellAt(scenePos);
    if (!cell)
        return {};
    // On a cell holding both a robot and a base, the robot is picked.
    if (const krellix::RobotState* robot = findAt(shown->robots, *cell))
        return ObjectRef::robot(robot->id);
    if (const krellix::BaseState* base = findAt(shown->bases, *cell))
        return ObjectRef::base(base->id);
    return {};
}

QString Scene::getToolTipAt(const QPointF& scenePos) const
{
    if (!game_field)
        return QString();
    const std::optional<krellix::Coord> cell = game_field->cellAt(scenePos);
    if (!cell)
        return QString();
    if (shown) {
        if (const krellix::RobotState* robot = findAt(shown->robots, *cell))
            return ToolTips::describe(*robot, *this);
        if (const krellix::BaseState* base = findAt(shown->bases, *cell))
            return ToolTips::describe(*base, *this);
    }
    // A cell with no object gets its coordinate as the tooltip.
    return QString::fromStdString(krellix::coordToString(*cell));
}

std::vector<std::int32_t> Scene::getTeamIds() const
{
    std::vector<std::int32_t> ids;
    ids.reserve(teamNames.size());
    for (const auto& entry : teamNames)
        ids.push_back(entry.first);
    return ids;
}

QColor Scene::getTeamColor(std::int32_t teamId) const
{
    const auto found = teamColors.find(teamId);
    // Ids that no init has named get white here and "None" as a name.
    return found == teamColors.end() ? noTeamColor() : found->second;
}

QString Scene::getTeamName(std::int32_t teamId) const
{
    const auto found = teamNames.find(teamId);
    return found == teamNames.end() ? QStringLiteral("None") : found->second;
}

QPointF Scene::getCellPosition(const krellix::Coord& coord) const
{
    // Before init, every coordinate maps to the origin.
    return game_field ? game_field->getCentre(coord) : QPointF(0, 0);
}

QGraphicsScene* Scene::getGraphicsScene() const
{
    return canvas.get();
}

} // namespace krellix2d
