/*
 * Holds a snapshot of a robot's or base's counters, position and maxima as public fields with
 * getters. The explicit constructor fills it from an ActiveGameObject, and derived states can
 * compare the shared fields through sameActiveFields.
 */
#pragma once

#include "krellix/Coord.h"

#include <cstdint>

namespace krellix {

// A forward declaration is enough here, because the constructor takes only a reference.
class ActiveGameObject;

// The visible state of a robot or base at one moment: a self-contained value.
class ActiveGameObjectState {
public:
    ActiveGameObjectState() = default;
    explicit ActiveGameObjectState(const ActiveGameObject& object);
    // The virtual destructor lets a derived state be deleted through this base.
    virtual ~ActiveGameObjectState() = default;
    ActiveGameObjectState(const ActiveGameObjectState&) = default;
    ActiveGameObjectState& operator=(const ActiveGameObjectState&) = default;

    std::int32_t id = 0;
    // -1 for an object without a team.
    std::int32_t teamId = -1;
    std::int32_t hitpoints = 0;
    std::int32_t damage = 0;
    std::int32_t cooldown = 0;
    Coord coord;
    std::int32_t maxHitpoints = 0;
    std::int32_t maxCooldown = 0;

    std::int32_t getId() const { return id; }
    std::int32_t getTeamId() const { return teamId; }
    std::int32_t getHitpoints() const { return hitpoints; }
    std::int32_t getDamage() const { return damage; }
    std::int32_t getCooldown() const { return cooldown; }
    const Coord& getCoord() const { return coord; }
    std::int32_t getMaxHitpoints() const { return maxHitpoints; }
    std::int32_t getMaxCooldown() const { return maxCooldown; }

protected:
    // Compares every field declared in this class, so a derived class can add a check of its own
    // fields on top of it.
    bool sameActiveFields(const ActiveGameObjectState& other) const
    {
        return id == other.id && teamId == other.teamId && hitpoints == other.hitpoints && damage == other.damage &&
               cooldown == other.cooldown && coord == other.coord && maxHitpoints == other.maxHitpoints &&
               maxCooldown == other.maxCooldown;
    }
};

} // namespace krellix
