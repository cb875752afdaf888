#pragma once

#include "krellix/Coord.h"

namespace krellix {

class Robot;
class Base;

// A map cell within the observer's view. The operation order is a binary interface.
class Cell {
public:
    virtual ~Cell() = default;
    virtual Coord getCoord() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool isRobotHere() const = 0;
    virtual bool isBaseHere() const = 0;
    // Null unless a robot stands here.
    virtual Robot* getRobot() const = 0;
    // Null unless a base stands here.
    virtual Base* getBase() const = 0;
};

} // namespace krellix
