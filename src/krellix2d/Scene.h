#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix2d/Environment.h"
#include "krellix2d/GameField.h"
#include "krellix2d/ObjectRef.h"
#include "krellix2d/SelectionMarker.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QGraphicsScene;
class QGraphicsView;

namespace krellix2d {

// The object's state in a frame, or null when it is not there.
const krellix::ActiveGameObjectState* findObject(const krellix::GameState& state, const ObjectRef& object);

class BaseItem;
class RobotItem;

// The drawing of one game: the hexagonal field, the team colours and names,
// and one item per robot and base ever seen.
class Scene : public Environment {
public:
    explicit Scene(QGraphicsView* view);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void init(const krellix::GameInitState& state);
    // Also moves the marks of the selected object, or hides them while it is not in the frame.
    void update(const krellix::GameState& state);

    // Selects an object and marks it as it is in the frame shown.
    void select(const ObjectRef& object, const krellix::GameState& shown);
    void clearSelection();
    const ObjectRef& getSelection() const { return selection; }
    // Null until the first selection.
    const SelectionMarker* getSelectionMarker() const { return marker.get(); }
    // The topmost robot or base drawn at a scene position, or none.
    ObjectRef findObjectAt(const QPointF& scenePos) const;

    std::vector<std::int32_t> getTeamIds() const;
    QColor getTeamColor(std::int32_t teamId) const override;
    QString getTeamName(std::int32_t teamId) const override;
    // (0, 0) for a coordinate that is not a cell, and before init.
    QPointF getCellPosition(const krellix::Coord& coord) const override;

    QGraphicsScene* getGraphicsScene() const { return graphicsScene.get(); }
    const GameField* getGameField() const { return game_field.get(); }
    // Null for an id never seen in a frame.
    RobotItem* findRobotItem(std::int32_t robotId) const;
    BaseItem* findBaseItem(std::int32_t baseId) const;

private:
    QGraphicsView* view;
    std::unique_ptr<QGraphicsScene> graphicsScene;
    std::unique_ptr<GameField> game_field;
    std::unique_ptr<SelectionMarker> marker;
    ObjectRef selection;
    std::map<std::int32_t, QColor> teamColors;
    std::map<std::int32_t, QString> teamNames;
    std::map<std::int32_t, std::shared_ptr<BaseItem>> baseItems;
    std::map<std::int32_t, std::shared_ptr<RobotItem>> robotItems;
    float cellSize;
    // Sorted ids of the robots in the graphics scene.
    std::vector<std::int32_t> shownRobotIds;
};

} // namespace krellix2d
