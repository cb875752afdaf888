#pragma once

#include <atomic>

namespace krellix {

// A session's worker thread registers its running flag here, so that a robot
// program that runs long can be cut short as soon as the session is stopped.
// Threads that never register (tests, loading) are never cut short.
void setThreadRunFlag(const std::atomic<bool>* running);
const std::atomic<bool>* getThreadRunFlag();

// Counts the runs registered on the calling thread: a new value means a new
// game, so that what is kept per game (script output, repeated failures)
// starts afresh.
unsigned long long getThreadRunSerial();

// True when the calling thread belongs to a session that has been asked to stop.
inline bool isThreadStopRequested()
{
    const std::atomic<bool>* running = getThreadRunFlag();
    return running && !running->load(std::memory_order_relaxed);
}

} // namespace krellix
