/*
 * A thread-local current call. Each scope saves the old record, installs its own and restores the
 * old one on destruction, so scopes nest.
 */
#include "krellix/ProgramCall.h"

namespace krellix {

namespace {
thread_local ProgramCall threadCall;
} // namespace

const ProgramCall& currentProgramCall()
{
    return threadCall;
}

ProgramCallScope::ProgramCallScope(const ProgramCall& call) : previous(threadCall)
{
    threadCall = call;
}

ProgramCallScope::~ProgramCallScope()
{
    threadCall = previous;
}

} // namespace krellix
