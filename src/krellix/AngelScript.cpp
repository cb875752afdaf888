#include "krellix/AngelScript.h"

#include "krellix/CompiledScript.h"
#include "krellix/ProgramCall.h"
#include "krellix/ProgramWorkReport.h"
#include "krellix/RunControl.h"
#include "krellix/ScriptEngineHost.h"
#include "krellix/ScriptGameLog.h"
#include "krellix/ScriptMemory.h"
#include "krellix/ScriptWatchdog.h"

#include <angelscript.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace krellix {

namespace {

using Clock = std::chrono::steady_clock;

// Runs at every step: the start of a script function, a loop round, and the
// end of the call. The end is a step too, so one step of the budget is kept
// for it: a call that needs exactly the budget runs whole, and a call cut at
// its budget has taken exactly the budget. Time and stop requests are the
// watchdog's, which marks the call; a mark stays until the call ends, so a
// script that catches the abort's effects cannot go on.
void lineCallback(::AngelScript::asIScriptContext* context, WatchedCall* call)
{
    if (context->GetState() != ::AngelScript::asEXECUTION_ACTIVE && !context->IsNested()) {
        ++call->steps;
        return;
    }
    if (call->cut.load(std::memory_order_relaxed) != static_cast<int>(ScriptCut::None)) {
        context->Abort();
        return;
    }
    if (call->steps + 2 > call->budget) {
        call->cut.store(static_cast<int>(ScriptCut::Budget), std::memory_order_relaxed);
        context->Abort();
        return;
    }
    ++call->steps;
}

// One context per thread, reused from call to call: creating one costs far
// more than a typical robot's turn.
struct ThreadContext {
    ::AngelScript::asIScriptContext* context = nullptr;
    WatchedCall call;
    bool watched = false;

    ThreadContext() = default;
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    // Runs when the thread ends: a session's worker thread leaves nothing of
    // the engine's per-thread data behind.
    ~ThreadContext()
    {
        if (watched)
            ScriptWatchdog::forget(call);
        if (context)
            context->Release();
        ::AngelScript::asThreadCleanup();
    }
};

thread_local ThreadContext threadContext;
thread_local ScriptCallReport lastCallReport;

::AngelScript::asIScriptContext* createContext(::AngelScript::asIScriptEngine* engine, WatchedCall* call)
{
    ::AngelScript::asIScriptContext* context = engine->CreateContext();
    if (!context)
        throw std::runtime_error("Failed to create script context");
    context->SetLineCallback(asFUNCTION(lineCallback), call, ::AngelScript::asCALL_CDECL);
    return context;
}

std::string place(const char* section, int line)
{
    if (line <= 0)
        return {};
    return std::string(" at ") + (section ? section : "?") + " line " + std::to_string(line);
}

} // namespace

AngelScript::AngelScript(const std::string& path) : path(path)
{
    engine = ScriptEngineHost::instance().getEngine();
    compiled = CompiledScript::obtain(path);
}

AngelScript::~AngelScript() = default;

std::string AngelScript::getModuleName() const
{
    return compiled ? compiled->getModuleName() : std::string();
}

const ScriptCallReport& AngelScript::getLastCallReport()
{
    return lastCallReport;
}

void AngelScript::execute(RobotController* controller)
{
    using namespace ::AngelScript;

    ThreadContext& slot = threadContext;
    if (slot.context && slot.context->GetEngine() != engine) {
        slot.context->Release();
        slot.context = nullptr;
    }
    if (!slot.context)
        slot.context = createContext(engine, &slot.call);
    if (!slot.watched) {
        ScriptWatchdog::watch(slot.call);
        slot.watched = true;
    }

    // A call from inside a running call (never done by the game) gets a
    // context of its own, which the watchdog does not see.
    WatchedCall nestedCall;
    const bool nested = slot.context->GetState() == asEXECUTION_ACTIVE;
    asIScriptContext* context = nested ? createContext(engine, &nestedCall) : slot.context;
    WatchedCall& call = nested ? nestedCall : slot.call;

    ScriptGameLog& log = ScriptGameLog::current();
    log.beginCall();
    const ProgramCall& programCall = currentProgramCall();
    long long& teamHeld = log.heldByTeam(programCall.team);
    const long long teamQuota = ScriptEngineHost::getTeamMemory();
    const long long callQuota = ScriptEngineHost::getCallMemory();

    call.budget = ScriptEngineHost::getStepBudget();
    call.steps = 0;
    call.cut.store(static_cast<int>(isThreadStopRequested() ? ScriptCut::Stop : ScriptCut::None));
    ScriptMemoryAccount account;
    account.limit = std::min(callQuota, std::max(0LL, teamQuota - teamHeld));
    account.largestBlock = ScriptEngineHost::MAX_STRING_BLOCK_BYTES;
    account.largestEngineBlock = ScriptEngineHost::MAX_ARRAY_BLOCK_BYTES;
    account.cutFlag = &call.cut;
    account.cutReason = static_cast<int>(ScriptCut::Memory);

    int result = asERROR;
    std::string failure;
    try {
        {
            const ScriptMemoryScope counted(account);
            context->Prepare(compiled->getEntry());
            context->SetArgObject(0, controller);
            if (!nested)
                ScriptWatchdog::begin(call, context,
                                      Clock::now() + std::chrono::milliseconds(ScriptEngineHost::getTimeLimitMs()),
                                      getThreadRunFlag());
            result = context->Execute();
            if (!nested)
                ScriptWatchdog::end(call);

            const char* section = nullptr;
            int line = 0;
            if (result == asEXECUTION_EXCEPTION)
                line = context->GetExceptionLineNumber(nullptr, &section);
            else if (result == asEXECUTION_ABORTED)
                line = context->GetLineNumber(0, nullptr, &section);
            const std::string where = place(section, line);
            const auto cut = static_cast<ScriptCut>(call.cut.load());
            if (account.exceeded || cut == ScriptCut::Memory) {
                const bool teamBound = account.limit < callQuota;
                failure = account.blockTooLarge
                              ? "asked for a block of " + std::to_string(account.refusedBytes) +
                                    " bytes, more than an array (" +
                                    std::to_string(ScriptEngineHost::MAX_ARRAY_BLOCK_BYTES) + " bytes) or a string (" +
                                    std::to_string(ScriptEngineHost::MAX_STRING_BLOCK_BYTES) + " bytes) may take" +
                                    where
                              : "went over its memory quota of " + std::to_string(teamBound ? teamQuota : callQuota) +
                                    " bytes " + (teamBound ? "per team" : "per call") + where;
            } else if (cut == ScriptCut::Budget) {
                failure = "used up its budget of " + std::to_string(call.budget) + " steps" + where;
            } else if (cut == ScriptCut::Time) {
                failure =
                    "ran past its time limit of " + std::to_string(ScriptEngineHost::getTimeLimitMs()) + " ms" + where;
            } else if (result == asEXECUTION_EXCEPTION) {
                failure = std::string("script exception") + where + ": " + context->GetExceptionString();
            }
            if (!failure.empty() && result != asEXECUTION_EXCEPTION && cut != ScriptCut::Stop)
                failure += "; its robot keeps the intents recorded so far";

            // Scripts keep nothing between calls, so what the call made is
            // garbage now: collected while it still counts against the call.
            // A call that did not return still holds its variables.
            if (result != asEXECUTION_FINISHED)
                context->Unprepare();
            asUINT gcObjects = 0;
            engine->GetGCStatistics(&gcObjects);
            if (gcObjects > 0)
                engine->GarbageCollect(asGC_FULL_CYCLE);
        }
        if (!nested)
            teamHeld = std::max(0LL, teamHeld + account.used);
    } catch (const std::exception& error) {
        if (!nested)
            ScriptWatchdog::end(call);
        failure = std::string("ERROR: ") + error.what();
    }
    if (!failure.empty()) {
        const ScriptMemoryPause uncounted;
        log.reportFailure(path, failure);
    }

    const auto cut = static_cast<ScriptCut>(call.cut.load());
    ScriptCallReport report;
    report.steps = call.steps;
    report.hitBudget = cut == ScriptCut::Budget;
    report.timedOut = cut == ScriptCut::Time;
    report.stopped = cut == ScriptCut::Stop;
    report.overMemory = account.exceeded || cut == ScriptCut::Memory;
    report.peakMemory = account.peak;
    lastCallReport = report;
    reportProgramWork(report.steps, report.hitBudget);
    if (nested)
        context->Release();
}

} // namespace krellix
