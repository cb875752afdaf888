#include "krellix/AngelScript.h"

#include "krellix/ProgramWorkReport.h"
#include "krellix/RunControl.h"
#include "krellix/ScriptEngineHost.h"

#include <angelscript.h>
#include <angelscript/scriptbuilder.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <stdexcept>

namespace krellix {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> nextModuleNumber{0};

// The engine builds one module at a time: sessions that load their programs
// on different threads (a tournament's jobs) take turns here.
std::mutex& buildMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Counting steps rather than time keeps a replayed game identical on a
// loaded machine; the clock and the stop flag are read only now and then.
constexpr long long CHECK_INTERVAL = 1024;

struct CallWatch {
    long long budget = 0;
    Clock::time_point deadline;
    ScriptCallReport report;
};

void lineCallback(::AngelScript::asIScriptContext* context, CallWatch* watch)
{
    ScriptCallReport& report = watch->report;
    if (report.steps >= watch->budget) {
        report.hitBudget = true;
        context->Abort();
        return;
    }
    if (++report.steps % CHECK_INTERVAL != 0)
        return;
    if (isThreadStopRequested()) {
        report.stopped = true;
        context->Abort();
    } else if (Clock::now() > watch->deadline) {
        report.timedOut = true;
        context->Abort();
    }
}

// One context per thread, reused from call to call: creating one costs far
// more than a typical robot's turn.
struct ThreadContext {
    ::AngelScript::asIScriptContext* context = nullptr;
    CallWatch watch;

    ThreadContext() = default;
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    // Runs when the thread ends: a session's worker thread leaves nothing of
    // the engine's per-thread data behind.
    ~ThreadContext()
    {
        if (context)
            context->Release();
        ::AngelScript::asThreadCleanup();
    }
};

thread_local ThreadContext threadContext;
thread_local ScriptCallReport lastCallReport;

::AngelScript::asIScriptContext* createContext(::AngelScript::asIScriptEngine* engine, CallWatch* watch)
{
    ::AngelScript::asIScriptContext* context = engine->CreateContext();
    if (!context)
        throw std::runtime_error("Failed to create script context");
    context->SetLineCallback(asFUNCTION(lineCallback), watch, ::AngelScript::asCALL_CDECL);
    return context;
}

} // namespace

AngelScript::AngelScript(const std::string& path) : path(path)
{
    engine = ScriptEngineHost::instance().getEngine();
    const std::string moduleName = "module_" + std::to_string(nextModuleNumber++);

    std::lock_guard<std::mutex> guard(buildMutex());
    ::AngelScript::CScriptBuilder builder;
    if (builder.StartNewModule(engine, moduleName.c_str()) < 0)
        throw std::runtime_error("Failed to start new module for " + path);
    if (builder.AddSectionFromFile(path.c_str()) < 0)
        throw std::runtime_error("Failed to load script " + path);
    if (builder.BuildModule() < 0)
        throw std::runtime_error("Failed to build module for " + path);
    module = builder.GetModule();
    if (!module)
        throw std::runtime_error("Failed to load module for " + path);
    entry = module->GetFunctionByDecl("void execute(RobotController &inout)");
    if (!entry)
        throw std::runtime_error("Failed to find function 'void execute(RobotController&)' in " + path);
}

std::string AngelScript::getModuleName() const
{
    return module ? module->GetName() : std::string();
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
        slot.context = createContext(engine, &slot.watch);

    // A call from inside a running call (never done by the game) gets a context of its own.
    CallWatch nestedWatch;
    const bool nested = slot.context->GetState() == asEXECUTION_ACTIVE;
    asIScriptContext* context = nested ? createContext(engine, &nestedWatch) : slot.context;
    CallWatch& watch = nested ? nestedWatch : slot.watch;

    watch.budget = ScriptEngineHost::getStepBudget();
    watch.deadline = Clock::now() + std::chrono::milliseconds(ScriptEngineHost::getTimeLimitMs());
    watch.report = ScriptCallReport();

    try {
        context->Prepare(entry);
        context->SetArgObject(0, controller);
        const int result = context->Execute();
        if (result == asEXECUTION_EXCEPTION) {
            std::cerr << "Exception in a script: " << context->GetExceptionString() << ", at line "
                      << context->GetExceptionLineNumber() << std::endl;
        } else if (watch.report.hitBudget) {
            std::cerr << "Script " << path << " used up its budget of " << watch.budget
                      << " steps; its robot keeps the intents recorded so far" << std::endl;
        } else if (watch.report.timedOut) {
            std::cerr << "Script " << path << " ran past its time limit of " << ScriptEngineHost::getTimeLimitMs()
                      << " ms; its robot keeps the intents recorded so far" << std::endl;
        }
    } catch (const std::exception& error) {
        std::cerr << "ERROR: " << error.what() << std::endl;
    }

    lastCallReport = watch.report;
    reportProgramWork(watch.report.steps, watch.report.hitBudget);
    if (nested)
        context->Release();
}

} // namespace krellix
