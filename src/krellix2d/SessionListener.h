#pragma once

#include "krellix/GameListener.h"

namespace krellix2d {

// Receives a session's listener calls under other names, so that a Qt class
// can declare signals named like the listener calls without the two
// overloading each other.
class SessionListener : public krellix::GameListener {
public:
    void gameStarted(const krellix::GameInitState& state) final { onGameStarted(state); }
    void gameUpdated(const krellix::GameState& state) final { onGameUpdated(state); }
    void gameFinished() final { onGameFinished(); }

protected:
    virtual void onGameStarted(const krellix::GameInitState& state) = 0;
    virtual void onGameUpdated(const krellix::GameState& state) = 0;
    virtual void onGameFinished() = 0;
};

} // namespace krellix2d
