#pragma once

#include "krellix/GameListener.h"
#include "krellix/ReplayMetadata.h"
#include "krellix/ReplayWriter.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace krellix {

class GameWorld;

// Writes the run of a session to a replay file as it is played: the initial
// snapshot when the run starts and every turn snapshot as it arrives, so an
// interrupted game leaves a file that opens up to its last complete frame.
// Only the first run is recorded; a run started again after a stop is not.
class ReplayRecorder : public GameListener {
public:
    // Creates the file at once; throws "Failed to create replay file <path>".
    ReplayRecorder(const std::string& path, const ReplayMetadata& metadata);

    // The game file name as given, the teams with their names and program
    // strings, the world's placement seed, the given time, this version and
    // the drawn map.
    static ReplayMetadata describe(const GameWorld& world, const std::string& gameFile,
                                   std::time_t playedAt = std::time(nullptr));
    // The drawn map the world is played on, or nothing for a map not drawn in a file.
    static std::optional<ReplayMap> describeMap(const GameWorld& world);
    // A time in ISO 8601 UTC, such as 2026-12-16T12:00:00Z.
    static std::string formatDate(std::time_t time);

    // A write that fails throws once, which ends the session's run with that
    // error; the recorder then ignores the rest of the run.
    void gameStarted(const GameInitState& state) override;
    void gameUpdated(const GameState& state) override;
    // Closes the file with its end record.
    void gameFinished() override;

    int getFrameCount() const { return frameCount; }
    // Why the recording stopped early, or empty.
    const std::string& getError() const { return error; }

private:
    template <typename Write> void write(Write&& action);

    std::unique_ptr<ReplayWriter> writer;
    bool started = false;
    int frameCount = 0;
    std::string error;
};

} // namespace krellix
