#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix2d/Environment.h"
#include "krellix2d/GameField.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QGraphicsScene;
class QGraphicsView;

namespace krellix2d {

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
    void update(const krellix::GameState& state);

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
    std::map<std::int32_t, QColor> teamColors;
    std::map<std::int32_t, QString> teamNames;
    std::map<std::int32_t, std::shared_ptr<BaseItem>> baseItems;
    std::map<std::int32_t, std::shared_ptr<RobotItem>> robotItems;
    float cellSize;
    // Sorted ids of the robots in the graphics scene.
    std::vector<std::int32_t> shownRobotIds;
};

} // namespace krellix2d
