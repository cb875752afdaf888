#pragma once

#include "krellix/Coord.h"

namespace krellix {

class GameObject;
class GameRobot;
class GameBase;

// One cell of the map; holds at most one robot or base, which the world owns.
class GameCell {
public:
    explicit GameCell(const Coord& coord) : coord(coord) {}

    const Coord& getCoord() const { return coord; }
    GameObject* getObject() const { return occupant; }
    // Also moves the object's coordinate onto this cell.
    void setObject(GameObject* object);
    void clearObject() { occupant = nullptr; }

    bool isFree() const { return occupant == nullptr; }
    bool isRobotHere() const;
    bool isBaseHere() const;
    // Null when the cell is empty or holds the other kind.
    GameRobot* getRobot() const;
    GameBase* getBase() const;

private:
    Coord coord;
    GameObject* occupant = nullptr;
};

} // namespace krellix
