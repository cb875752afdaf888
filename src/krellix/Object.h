#pragma once

#include "krellix/Coord.h"

namespace krellix {

// What a robot program knows about a robot or base, seen from one robot (the
// observer). Native robot libraries call these operations through the
// virtual table: their order is a binary interface and must not change.
class Object {
public:
    virtual ~Object() = default;
    virtual Coord getCoord() const = 0;
    // -1 for an object without a team (a neutral base).
    virtual int getTeamId() const = 0;
    virtual bool isEnemy() const = 0;
    virtual bool isNeutral() const = 0;
    // Distance from the observer.
    virtual int getDistanceTo() const = 0;
    virtual bool isInViewRange() const = 0;
    virtual bool isInShootRange() const = 0;
    virtual bool isInTransmitRange() const = 0;
    virtual int getHitpoints() const = 0;
    virtual int getMaxHitpoints() const = 0;
};

} // namespace krellix
