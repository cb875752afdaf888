#pragma once

#include <cstdint>

namespace krellix {

class Team;

// Which robot program call the calling thread is making: the team whose
// program runs, the robot it steers, the turn (the iteration number of the
// turn's snapshot) and the seed that placed the bases. Program hosts read it
// to name the culprit of a failure; the turn sets it around every call.
struct ProgramCall {
    const Team* team = nullptr;
    std::int32_t robotId = -1;
    std::int32_t turn = -1;
    std::uint32_t seed = 0;
};

// The calling thread's current call; a default record outside any call.
const ProgramCall& currentProgramCall();

// Makes a call current for its lifetime and restores the previous one after.
class ProgramCallScope {
public:
    explicit ProgramCallScope(const ProgramCall& call);
    ~ProgramCallScope();
    ProgramCallScope(const ProgramCallScope&) = delete;
    ProgramCallScope& operator=(const ProgramCallScope&) = delete;

private:
    ProgramCall previous;
};

} // namespace krellix
