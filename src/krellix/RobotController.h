#pragma once

#include "krellix/Base.h"
#include "krellix/Cell.h"
#include "krellix/Message.h"
#include "krellix/Robot.h"

namespace krellix {

// Everything a robot program sees of the world in one turn, and the only way
// it acts: it records intents (move, shoot, transmit) that the turn settles
// after every program has run. The controller, and every view it returns, is
// valid only during the program call that received it.
//
// Native robot libraries call these operations through the virtual table, so
// their order is a binary interface: new operations are only ever appended.
class RobotController : public virtual Robot {
public:
    virtual int getNumOfRobotsInView() const = 0;
    virtual int getNumOfBasesInView() const = 0;
    // Null for an index at or past the count; a negative index throws std::out_of_range.
    virtual Robot* getRobotInView(int index) const = 0;
    virtual Base* getBaseInView(int index) const = 0;
    virtual int getNumOfMessages() const = 0;
    virtual Message* getMessage(int index) const = 0;
    virtual Message* getOwnMessage() const = 0;
    virtual Message* getMemory() const = 0;
    virtual bool isShooting() const = 0;
    virtual bool isMoving() const = 0;
    virtual bool isTransmitting() const = 0;
    virtual bool canMoveAt(int direction) const = 0;
    virtual bool canShootAt(const Coord& target) const = 0;
    virtual void moveAt(int direction) = 0;
    virtual void moveTo(const Coord& target) = 0;
    virtual void shootAt(const Coord& target) = 0;
    virtual void transmit() = 0;
    virtual void cancelMove() = 0;
    virtual void cancelShoot() = 0;
    virtual void cancelTransmit() = 0;
    // Cells beyond the view distance do not exist for the program.
    virtual bool cellExists(const Coord& coord) const = 0;
    virtual Cell* getCell(const Coord& coord) const = 0;

    // Added after getCell, so that libraries built against the headers
    // before it keep working unchanged.

    // A short text of the robot's own for this turn, shown to the people
    // watching: its plan, what it saw. At most 256 bytes of a null-terminated
    // text are kept (fewer where the cut would split a UTF-8 character); the
    // text is cleared before the program runs again. Null clears it.
    virtual void setDebugText(const char* text) = 0;
};

} // namespace krellix
