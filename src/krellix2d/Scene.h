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

class BattleCanvas;
class FrameLayer;

// The drawing of one game: the hexagonal field, the team colours and names,
// and the robots and bases of the frame shown.
class Scene : public Environment {
public:
    explicit Scene(QGraphicsView* view);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void init(const krellix::GameInitState& state);
    // Shows a frame (kept, not copied) and moves the marks of the selected
    // object to it, or hides them while the object is not in it.
    void update(std::shared_ptr<const krellix::GameState> frame);
    void update(const krellix::GameState& frame);
    // Null before the first update.
    const std::shared_ptr<const krellix::GameState>& getShownFrame() const { return shown; }

    // Selects an object and marks it as it is in the frame shown.
    void select(const ObjectRef& object);
    void clearSelection();
    const ObjectRef& getSelection() const { return selection; }
    // Null until the first selection.
    const SelectionMarker* getSelectionMarker() const { return marker.get(); }
    // The robot, else the base, in the cell at a scene position in the frame shown; or none.
    ObjectRef findObjectAt(const QPointF& scenePos) const;
    // What the pointer resting there shows: the object's numbers, the
    // coordinate of an empty cell, or nothing off the field.
    QString getToolTipAt(const QPointF& scenePos) const;

    std::vector<std::int32_t> getTeamIds() const;
    QColor getTeamColor(std::int32_t teamId) const override;
    QString getTeamName(std::int32_t teamId) const override;
    // (0, 0) for a coordinate that is not a cell, and before init.
    QPointF getCellPosition(const krellix::Coord& coord) const override;

    QGraphicsScene* getGraphicsScene() const;
    // Null before init.
    const GameField* getGameField() const { return game_field.get(); }
    const FrameLayer* getFrameLayer() const { return layer; }

private:
    QGraphicsView* view;
    std::unique_ptr<BattleCanvas> canvas;
    // Owned by the canvas.
    FrameLayer* layer;
    std::unique_ptr<GameField> game_field;
    std::unique_ptr<SelectionMarker> marker;
    ObjectRef selection;
    std::map<std::int32_t, QColor> teamColors;
    std::map<std::int32_t, QString> teamNames;
    float cellSize;
    std::shared_ptr<const krellix::GameState> shown;
};

} // namespace krellix2d
