#pragma once

#include "krellix/ActiveGameObjectState.h"

namespace krellix {

class GameBase;

class BaseState : public ActiveGameObjectState {
public:
    BaseState() = default;
    explicit BaseState(const GameBase& base);

    // The only team that shot at the base this turn, or -1.
    std::int32_t attackTeamId = -1;

    std::int32_t getAttackTeamId() const { return attackTeamId; }

    bool operator==(const BaseState& other) const
    {
        return sameActiveFields(other) && attackTeamId == other.attackTeamId;
    }
    bool operator!=(const BaseState& other) const { return !(*this == other); }
};

} // namespace krellix
