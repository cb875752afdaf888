#pragma once

#include <cstdint>

namespace krellix {

// How much work one robot program call took, for programs whose work is
// counted (scripts, in steps); built-ins and native libraries count nothing
// and leave workUsed at -1. A program host fills it in on the thread that
// runs the call; the turn resets it before each call and takes it after.
struct ProgramWorkReport {
    std::int32_t workUsed = -1;
    bool budgetExceeded = false;
};

void resetProgramWorkReport();
// Steps beyond the range of workUsed are reported as its largest value.
void reportProgramWork(long long steps, bool budgetExceeded);
// The calling thread's report since the last reset; resets it.
ProgramWorkReport takeProgramWorkReport();

} // namespace krellix
