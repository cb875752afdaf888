#pragma once

#include "krellix/GameObject.h"

#include <algorithm>

namespace krellix {

// An object with hitpoints, damage collected during a turn and a cooldown.
class ActiveGameObject : public GameObject {
public:
    using GameObject::GameObject;

    virtual bool isDead() const { return hitpoints <= 0 || damage >= hitpoints; }
    virtual std::int32_t getMaxHitpoints() const = 0;
    virtual std::int32_t getMaxCooldown() const = 0;

    std::int32_t getHitpoints() const { return hitpoints; }
    std::int32_t getDamage() const { return damage; }
    std::int32_t getCooldown() const { return cooldown; }

    // For a copy of an object kept elsewhere (a robot host's view of the board).
    void setCounters(std::int32_t hitpointValue, std::int32_t cooldownValue)
    {
        hitpoints = hitpointValue;
        cooldown = cooldownValue;
    }

    void addDamage(std::int32_t amount) { damage += amount; }
    void clearDamage() { damage = 0; }
    // Subtracts from the hitpoints, keeping them within 0..getMaxHitpoints(); damage is untouched.
    void applyDamage(std::int32_t amount)
    {
        hitpoints = std::max(0, std::min(getMaxHitpoints(), hitpoints - amount));
    }

protected:
    std::int32_t hitpoints = 0;
    std::int32_t damage = 0;
    std::int32_t cooldown = 0;
};

} // namespace krellix
