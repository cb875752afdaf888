#include "krellix/RunControl.h"

namespace krellix {

namespace {
thread_local const std::atomic<bool>* threadRunFlag = nullptr;
} // namespace

void setThreadRunFlag(const std::atomic<bool>* running)
{
    threadRunFlag = running;
}

const std::atomic<bool>* getThreadRunFlag()
{
    return threadRunFlag;
}

} // namespace krellix
