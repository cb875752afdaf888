/*
 * A thread-local report that each reset or take returns to its defaults. A report call overwrites
 * both fields rather than adding to them.
 */
#include "krellix/ProgramWorkReport.h"

#include <algorithm>
#include <limits>

namespace krellix {

namespace {
thread_local ProgramWorkReport threadReport;
} // namespace

void resetProgramWorkReport()
{
    threadReport = ProgramWorkReport();
}

void reportProgramWork(long long steps, bool budgetExceeded)
{
    constexpr long long largest = std::numeric_limits<std::int32_t>::max();
    // For example, 5000000000 steps give 2147483647, and a negative count gives 0.
    threadReport.workUsed = static_cast<std::int32_t>(std::clamp(steps, 0LL, largest));
    threadReport.budgetExceeded = budgetExceeded;
}

ProgramWorkReport takeProgramWorkReport()
{
    const ProgramWorkReport report = threadReport;
    threadReport = ProgramWorkReport();
    return report;
}

} // namespace krellix
