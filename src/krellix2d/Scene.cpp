#include "krellix2d/Scene.h"

#include "krellix2d/BaseItem.h"
#include "krellix2d/RobotItem.h"

#include <QGraphicsScene>
#include <QGraphicsView>

#include <algorithm>
#include <cmath>
#include <iterator>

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
    return QColor(colors[position % 12]);
}

} // namespace

const krellix::ActiveGameObjectState* findObject(const krellix::GameState& state, const ObjectRef& object)
{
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

Scene::Scene(QGraphicsView* view) : view(view), graphicsScene(std::make_unique<QGraphicsScene>()), cellSize(40)
{
    view->setScene(graphicsScene.get());
}

Scene::~Scene()
{
    robotItems.clear();
    baseItems.clear();
    marker.reset();
    game_field.reset();
    // The view may outlive this scene; it must not keep pointing at it.
    if (view->scene() == graphicsScene.get())
        view->setScene(nullptr);
}

void Scene::init(const krellix::GameInitState& state)
{
    marker.reset();
    game_field.reset();
    game_field = std::make_unique<GameField>(graphicsScene.get(), state, cellSize * 0.5f);
    selection = ObjectRef();
    for (std::size_t i = 0; i < state.teams.size(); ++i)
        teamColors[state.teams[i].id] = teamColorAt(i);
    for (const krellix::TeamInfo& team : state.teams)
        teamNames[team.id] = QString::fromStdString(team.name);
    // Fixed to the field with room for the bars of the outer robots, so that
    // range outlines reaching past the field neither widen the scroll area
    // nor bring up scroll bars.
    const qreal margin = cellSize / 2;
    const QRectF area = graphicsScene->itemsBoundingRect().adjusted(-margin, -margin, margin, margin);
    graphicsScene->setSceneRect(area);
    view->fitInView(area, Qt::KeepAspectRatio);
}

void Scene::update(const krellix::GameState& state)
{
    const float baseSize = static_cast<float>(cellSize / std::sqrt(2.0) * 0.9f);
    for (const krellix::BaseState& base : state.bases) {
        std::shared_ptr<BaseItem>& item = baseItems[base.id];
        if (!item)
            item = std::make_shared<BaseItem>(graphicsScene.get(), this, baseSize);
        item->update(&base);
    }

    // Only robots that left since the last frame are taken out of the graphics
    // scene: removing an item costs a search over all items in the scene, so
    // taking every robot out and putting it back cost 300 ms for a frame of
    // 2,000 robots on a 100x100 map.
    std::vector<std::int32_t> shown;
    shown.reserve(state.robots.size());
    for (const krellix::RobotState& robot : state.robots) {
        std::shared_ptr<RobotItem>& item = robotItems[robot.id];
        if (!item)
            item = std::make_shared<RobotItem>(graphicsScene.get(), this, cellSize * 0.5f);
        item->addToScene();
        item->update(&robot);
        shown.push_back(robot.id);
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::int32_t> gone;
    std::set_difference(shownRobotIds.begin(), shownRobotIds.end(), shown.begin(), shown.end(),
                        std::back_inserter(gone));
    for (std::int32_t id : gone)
        robotItems[id]->removeFromScene();
    shownRobotIds = std::move(shown);

    if (marker && !selection.isNone())
        marker->show(findObject(state, selection));
}

void Scene::select(const ObjectRef& object, const krellix::GameState& shown)
{
    selection = object;
    if (!game_field)
        return;
    if (!marker)
        marker = std::make_unique<SelectionMarker>(graphicsScene.get(), game_field.get());
    marker->show(findObject(shown, selection));
}

void Scene::clearSelection()
{
    selection = ObjectRef();
    if (marker)
        marker->show(nullptr);
}

ObjectRef Scene::findObjectAt(const QPointF& scenePos) const
{
    for (const QGraphicsItem* item : graphicsScene->items(scenePos)) {
        const ObjectRef object = Item::objectOf(item);
        if (!object.isNone())
            return object;
    }
    return {};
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
    return found == teamColors.end() ? noTeamColor() : found->second;
}

QString Scene::getTeamName(std::int32_t teamId) const
{
    const auto found = teamNames.find(teamId);
    return found == teamNames.end() ? QStringLiteral("None") : found->second;
}

QPointF Scene::getCellPosition(const krellix::Coord& coord) const
{
    return game_field ? game_field->getCentre(coord) : QPointF(0, 0);
}

RobotItem* Scene::findRobotItem(std::int32_t robotId) const
{
    const auto found = robotItems.find(robotId);
    return found == robotItems.end() ? nullptr : found->second.get();
}

BaseItem* Scene::findBaseItem(std::int32_t baseId) const
{
    const auto found = baseItems.find(baseId);
    return found == baseItems.end() ? nullptr : found->second.get();
}

} // namespace krellix2d
