#include "krellix2d/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace krellix2d {

namespace {

// Five steps of niceness give the GUI thread about three times the share of a processor.
constexpr int NICER_BY = 5;

} // namespace

void yieldToTheWindow()
{
    // On Linux the niceness of a thread is its own, set through its thread id.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, current + NICER_BY);
}

} // namespace krellix2d
