#pragma once

#include "krellix/GameListener.h"
#include "krellix/GameResult.h"
#include "krellix/NativeLibrarySettings.h"

#include <string>
#include <vector>

namespace krellix::test {

// Keeps a copy of every snapshot a session sends. Read it after the run has
// ended (stop, wait or playToEnd), which orders it after the worker's writes.
class SnapshotLog : public GameListener {
public:
    void gameStarted(const GameInitState& state) override { starts.push_back(state); }
    void gameUpdated(const GameState& state) override { frames.push_back(state); }
    void gameFinished() override { ++finishes; }

    std::vector<GameInitState> starts;
    std::vector<GameState> frames;
    int finishes = 0;
};

struct PlayedGame {
    GameInitState init;
    std::vector<GameState> frames;
    GameResult result;
};

// Loads the description in a new session with the given placement seed,
// plays at most maxTurns turns (0: until a team wins) and returns what a
// listener saw. Loading lines are not printed. Native libraries run as
// native says (sandboxed by default).
PlayedGame playGame(const std::string& gameFile, unsigned int seed, int maxTurns,
                    const NativeLibrarySettings& native = NativeLibrarySettings());

// Writes text to a file in the test's temporary directory and returns its path.
std::string writeTemporaryFile(const std::string& name, const std::string& text);

} // namespace krellix::test
