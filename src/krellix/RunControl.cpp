/*
 * Keeps the run flag and run count in thread-local storage, so each thread sees only what it
 * registered itself.
 */
#include "krellix/RunControl.h"

namespace krellix {

namespace {
thread_local const std::atomic<bool>* threadRunFlag = nullptr;
thread_local unsigned long long threadRunSerial = 0;
} // namespace

void setThreadRunFlag(const std::atomic<bool>* running)
{
    threadRunFlag = running;
    // Clearing the flag with null leaves the count unchanged, so unregistering does not look like
    // a new game.
    if (running)
        ++threadRunSerial;
}

unsigned long long getThreadRunSerial()
{
    return threadRunSerial;
}

const std::atomic<bool>* getThreadRunFlag()
{
    return threadRunFlag;
}

} // namespace krellix
