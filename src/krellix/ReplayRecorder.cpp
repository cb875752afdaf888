/*
 * Records a game while it runs by passing listener events to a ReplayWriter it owns, and builds
 * the metadata that the writer puts at the head of the file. The writer pointer also serves as the
 * on/off state: once it is reset, by a failed write, a second start or the finish, every later
 * event does nothing. A failed write keeps its message in error and is rethrown only that once.
 */
#include "krellix/ReplayRecorder.h"

#include "krellix/DrawnGameMap.h"
#include "krellix/GameWorld.h"
#include "krellix/Version.h"

#include <exception>

namespace krellix {

ReplayRecorder::ReplayRecorder(const std::string& path, const ReplayMetadata& metadata)
    : writer(std::make_unique<ReplayWriter>(path, metadata))
{
}

ReplayMetadata ReplayRecorder::describe(const GameWorld& world, const std::string& gameFile, std::time_t playedAt)
{
    ReplayMetadata metadata;
    metadata.gameFile = gameFile;
    for (const Team* team : world.getTeams())
        metadata.teams.push_back(ReplayTeam{team->getId(), team->getName(), team->getProgramName()});
    metadata.seed = world.getPlacementSeed();
    metadata.date = formatDate(playedAt);
    metadata.krellixVersion = KRELLIX_VERSION;
    metadata.map = describeMap(world);
    return metadata;
}

std::optional<ReplayMap> ReplayRecorder::describeMap(const GameWorld& world)
{
    // Only a DrawnGameMap carries a file, title, author and drawing; for any other map the
    // metadata has no map, and the writer then writes no map chunk.
    const auto* drawn = dynamic_cast<const DrawnGameMap*>(world.getMap().get());
    if (!drawn)
        return std::nullopt;
    return ReplayMap{drawn->getFile(), drawn->getTitle(), drawn->getAuthor(), drawn->getDrawing()};
}

std::string ReplayRecorder::formatDate(std::time_t time)
{
    std::tm utc{};
    char text[32] = {};
    // An empty string is returned when the time cannot be converted or does not fit in the buffer.
    if (!gmtime_r(&time, &utc) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return std::string();
    return text;
}

template <typename Write> void ReplayRecorder::write(Write&& action)
{
    if (!writer)
        return;
    try {
        action();
    } catch (const std::exception& failure) {
        error = failure.what();
        // Dropping the writer before rethrowing lets the error reach the caller once; every later
        // call finds no writer and returns.
        writer.reset();
        throw;
    }
}

void ReplayRecorder::gameStarted(const GameInitState& state)
{
    if (started) {
        // A second start closes the file without an end record, so it reads as an interrupted
        // recording of the first run.
        writer.reset();
        return;
    }
    started = true;
    write([&] { writer->writeInitState(state); });
}

void ReplayRecorder::gameUpdated(const GameState& state)
{
    // Frames that arrive before a start are dropped, so the file never holds a frame without its
    // initial state.
    if (!started)
        return;
    write([&] {
        writer->writeFrame(state);
        // Counted only after writeFrame returned, so a frame that failed is not counted.
        ++frameCount;
    });
}

// The run is over, however it ended: the recording is complete.
void ReplayRecorder::gameFinished()
{
    write([&] {
        // Without a start, no end record is written and the file holds only its header and
        // metadata.
        if (started)
            writer->finish();
    });
    writer.reset();
}

} // namespace krellix
