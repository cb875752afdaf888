/*
 * Plays a described game to its end in a fresh session, with a SnapshotLog listener capturing the
 * start state and every frame, and writes test files into the temporary directory.
 */
#include "support/SnapshotLog.h"

#include "krellix/GameSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace krellix::test {

PlayedGame playGame(const std::string& gameFile, unsigned int seed, int maxTurns, const NativeLibrarySettings& native)
{
    GameSession session(0);
    // A null log keeps loading lines from being printed.
    session.setLog(nullptr);
    session.setNativeLibrarySettings(native);
    session.setPlacementSeed(seed);
    session.load(gameFile);
    SnapshotLog log;
    // The listener is added after loading and before play, so it sees only the played game's
    // snapshots.
    session.addListener(&log);
    PlayedGame played;
    played.result = session.playToEnd(maxTurns);
    // Anything other than exactly one start is reported as a logic error.
    if (log.starts.size() != 1)
        throw std::logic_error("a played game starts once");
    played.init = log.starts.front();
    played.frames = std::move(log.frames);
    return played;
}

std::string writeTemporaryFile(const std::string& name, const std::string& text)
{
    const std::string path = ::testing::TempDir() + name;
    // Truncation replaces any earlier file of the same name. A failed flush throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
    return path;
}

} // namespace krellix::test
