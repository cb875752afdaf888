/*
 * Tracks a base's hitpoints, construction cooldown and the damage and attacker of the current
 * turn. finishTurn settles damage, capture and cooldown, and then clears the turn's attack. A
 * config change resets the base.
 */
#include "krellix/GameBase.h"

#include "krellix/Team.h"

namespace krellix {

GameBase::GameBase(std::int32_t id, std::shared_ptr<BaseConfig> baseConfig)
    : ActiveGameObject(id), config(std::move(baseConfig))
{
    // Hitpoints come from the config, or 0 when there is none.
    reset();
}

void GameBase::reset()
{
    hitpoints = getMaxHitpoints();
    cooldown = 0;
    damage = 0;
    attackTeam = nullptr;
}

void GameBase::setConfig(std::shared_ptr<BaseConfig> value)
{
    config = std::move(value);
    reset();
}

void GameBase::finishTurn()
{
    // Shots of several teams cancel out.
    if (!attackTeam)
        damage = 0;
    applyDamage(damage);
    // The captor's config resets the base, so it returns to full hitpoints under its new team.
    if (isDead() && attackTeam) {
        Team* captor = attackTeam;
        setTeam(captor);
        setConfig(captor->getBaseConfig());
    } else if (hasTeam()) {
        // With a maximum of 3, the cooldown cycles 0, 3, 2, 1, 0 over successive turns. A negative
        // value is left unchanged.
        if (cooldown == 0)
            cooldown = getMaxCooldown();
        else if (cooldown > 0)
            --cooldown;
    }
    damage = 0;
    attackTeam = nullptr;
}

} // namespace krellix
