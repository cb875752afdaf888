#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"

namespace krellix {

// Receives the progress of a session's runs. Called on the session's worker
// thread; the snapshots live only for the duration of the call.
class GameListener {
public:
    virtual ~GameListener() = default;
    // Once at the start of every run, before the first turn.
    virtual void gameStarted(const GameInitState& state) = 0;
    // After every turn, and once more when the run ends.
    virtual void gameUpdated(const GameState& state) = 0;
    // Once at the end of every run, after the last gameUpdated.
    virtual void gameFinished() = 0;
};

} // namespace krellix
