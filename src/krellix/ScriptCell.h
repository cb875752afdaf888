#pragma once

#include "krellix/Cell.h"

#include <memory>

namespace krellix {

class GameCell;
class GameRobot;
class Object;
class ScriptViewArena;

// A map cell as the observer sees it. The view of its occupant is built on
// the first request and kept, so repeated requests yield the same view.
class ScriptCell : public Cell {
public:
    // Without an arena the occupant view is allocated on its own.
    ScriptCell(GameCell* cell, GameRobot* observer, ScriptViewArena* arena = nullptr);
    ScriptCell(const ScriptCell&) = delete;
    ScriptCell& operator=(const ScriptCell&) = delete;

    Coord getCoord() const override;
    bool isEmpty() const override;
    bool isRobotHere() const override;
    bool isBaseHere() const override;
    Robot* getRobot() const override;
    Base* getBase() const override;

private:
    Object* getOccupantView() const;

    GameCell* cell;
    GameRobot* observer;
    ScriptViewArena* arena;
    mutable Object* occupantView = nullptr;
    mutable std::shared_ptr<Object> ownedOccupantView;
};

} // namespace krellix
