#pragma once

#include "krellix/GameListener.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace runner {

// A single self-overwriting status line for long games, meant for a terminal.
class ProgressLine : public krellix::GameListener {
public:
    explicit ProgressLine(std::FILE* out);

    void gameStarted(const krellix::GameInitState& state) override;
    void gameUpdated(const krellix::GameState& state) override;
    void gameFinished() override;

private:
    std::FILE* out;
    std::vector<krellix::TeamInfo> teams;
    std::chrono::steady_clock::time_point lastShown;
    std::size_t shownWidth = 0;
};

} // namespace runner
