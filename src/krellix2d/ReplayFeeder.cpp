/*
 * Reads a replay file on its own thread and feeds it to a Recording as a producer would: begin
 * with the file's metadata and first snapshot, one gameUpdated per frame, then gameFinished.
 */
#include "krellix2d/ReplayFeeder.h"

#include "krellix/ReplayReader.h"
#include "krellix2d/Recording.h"
#include "krellix2d/ThreadPriority.h"

#include <exception>

namespace krellix2d {

ReplayFeeder::ReplayFeeder(std::string path, Recording* recording) : path(std::move(path)), recording(recording) {}

ReplayFeeder::~ReplayFeeder()
{
    stopping.store(true);
    if (thread.joinable())
        thread.join();
}

void ReplayFeeder::start()
{
    if (!thread.joinable())
        thread = std::thread(&ReplayFeeder::run, this);
}

void ReplayFeeder::run()
{
    yieldToTheWindow();
    try {
        krellix::ReplayReader reader(path);
        recording->begin(reader.getMetadata(), reader.getInitState());
        int index = 0;
        // stopping is checked between frames, so the destructor's join waits for at most one more
        // frame.
        for (; index < reader.getFrameCount() && !stopping.load(); ++index) {
            recording->gameUpdated(reader.readFrame(index));
            framesRead.store(index + 1);
        }
        if (index == reader.getFrameCount() && reader.isInterrupted())
            emit interrupted(reader.getLastTurn());
    } catch (const std::exception& error) {
        // Emitted on this thread: receivers on the GUI thread get it queued.
        emit failed(QString::fromUtf8(error.what()));
    }
    // Also reached after a failure or a stop, so the recording is ended in those cases too.
    recording->gameFinished();
    done.store(true);
}

} // namespace krellix2d
