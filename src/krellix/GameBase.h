#pragma once

#include "krellix/ActiveGameObject.h"
#include "krellix/BaseConfig.h"

#include <memory>

namespace krellix {

// A base builds robots for its team and changes hands when a single team
// shoots it down in one turn.
class GameBase : public ActiveGameObject {
public:
    GameBase(std::int32_t id, std::shared_ptr<BaseConfig> config);

    int getType() const override { return TYPE_BASE; }
    std::int32_t getMaxHitpoints() const override { return config ? config->getHitpoints() : 0; }
    std::int32_t getMaxCooldown() const override { return config ? config->getConstructionCooldown() : 0; }

    // Full hitpoints, cooldown 0, no damage, no attacker.
    void reset();
    const std::shared_ptr<BaseConfig>& getConfig() const { return config; }
    // Also resets the base.
    void setConfig(std::shared_ptr<BaseConfig> value);

    Team* getAttackTeam() const { return attackTeam; }
    void setAttackTeam(Team* team) { attackTeam = team; }

    bool isActive() const { return hasTeam(); }
    bool canConstruct() const { return hasTeam() && cooldown == 0; }

    // Subtracts the damage if exactly one team attacked, hands the base over
    // on capture, and counts the construction cooldown.
    void finishTurn();

private:
    std::shared_ptr<BaseConfig> config;
    Team* attackTeam = nullptr;
};

} // namespace krellix
