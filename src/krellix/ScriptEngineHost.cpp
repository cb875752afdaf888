#include "krellix/ScriptEngineHost.h"

#include "krellix/ScriptInterface.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptstdstring.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace krellix {

namespace {

constexpr int MAX_SCRIPT_STACK_BYTES = 64 * 1024;

std::mutex& hostMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<ScriptEngineHost>& hostSlot()
{
    static std::unique_ptr<ScriptEngineHost> host;
    return host;
}

std::atomic<long long>& stepBudget()
{
    static std::atomic<long long> budget{[] {
        const char* text = std::getenv("KRELLIX_SCRIPT_BUDGET");
        if (!text)
            return ScriptEngineHost::DEFAULT_STEP_BUDGET;
        const long long value = parseStepBudget(text, 0);
        if (value > 0)
            return value;
        std::cerr << "Ignoring KRELLIX_SCRIPT_BUDGET=" << text << ": not a positive number of steps, using "
                  << ScriptEngineHost::DEFAULT_STEP_BUDGET << std::endl;
        return ScriptEngineHost::DEFAULT_STEP_BUDGET;
    }()};
    return budget;
}

std::atomic<long long>& timeLimit()
{
    static std::atomic<long long> limit{ScriptEngineHost::DEFAULT_TIME_LIMIT_MS};
    return limit;
}

// An error thrown by a host operation shows in the script's exception line with its own text.
void translateAppException(::AngelScript::asIScriptContext* context, void*)
{
    try {
        throw;
    } catch (const std::exception& error) {
        context->SetException(error.what());
    } catch (...) {
        context->SetException("unknown error in a host operation");
    }
}

} // namespace

long long parseStepBudget(const char* text, long long fallback)
{
    if (!text || *text < '0' || *text > '9')
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0)
        return fallback;
    return value;
}

ScriptEngineHost::ScriptEngineHost(::AngelScript::asIScriptEngine* engine) : engine(engine) {}

ScriptEngineHost::~ScriptEngineHost()
{
    engine->ShutDownAndRelease();
}

ScriptEngineHost& ScriptEngineHost::instance()
{
    std::lock_guard<std::mutex> guard(hostMutex());
    std::unique_ptr<ScriptEngineHost>& host = hostSlot();
    if (host)
        return *host;

    ::AngelScript::asIScriptEngine* engine = ::AngelScript::asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!engine)
        throw std::runtime_error("Failed to create script engine");
    std::unique_ptr<ScriptEngineHost> created(new ScriptEngineHost(engine));

    using namespace ::AngelScript;

    engine->SetMessageCallback(asMETHOD(ScriptEngineHost, messageCallback), created.get(),
                               ::AngelScript::asCALL_THISCALL);
    engine->SetEngineProperty(::AngelScript::asEP_DISALLOW_GLOBAL_VARS, 1);
    engine->SetEngineProperty(::AngelScript::asEP_DISALLOW_VALUE_ASSIGN_FOR_REF_TYPE, 1);
    // The line callback then runs once per loop iteration and function call
    // instead of once per statement: the budget counts steps (see getStepBudget).
    engine->SetEngineProperty(::AngelScript::asEP_BUILD_WITHOUT_LINE_CUES, 1);
    // Endless recursion ends in a script exception long before memory runs out.
    engine->SetEngineProperty(::AngelScript::asEP_MAX_STACK_SIZE, MAX_SCRIPT_STACK_BYTES);
    ::AngelScript::RegisterStdString(engine);
    ::AngelScript::RegisterScriptArray(engine, true);
    ::AngelScript::RegisterStdStringUtils(engine);
    registerScriptInterface(engine);
    engine->SetTranslateAppExceptionCallback(asFUNCTION(translateAppException), nullptr, asCALL_CDECL);

    host = std::move(created);
    return *host;
}

void ScriptEngineHost::messageCallback(const ::AngelScript::asSMessageInfo* message)
{
    const char* label = "ERR ";
    if (message->type == ::AngelScript::asMSGTYPE_WARNING)
        label = "WARN";
    else if (message->type == ::AngelScript::asMSGTYPE_INFORMATION)
        label = "INFO";
    const std::string line = std::string(message->section ? message->section : "") + "("
        + std::to_string(message->row) + ", " + std::to_string(message->col) + ") : " + label + " : "
        + (message->message ? message->message : "") + "\n";
    std::cerr << line << std::flush;
}

long long ScriptEngineHost::getStepBudget()
{
    return stepBudget().load(std::memory_order_relaxed);
}

void ScriptEngineHost::setStepBudget(long long steps)
{
    if (steps <= 0)
        throw std::invalid_argument("step budget must be positive");
    stepBudget().store(steps, std::memory_order_relaxed);
}

long long ScriptEngineHost::getTimeLimitMs()
{
    return timeLimit().load(std::memory_order_relaxed);
}

void ScriptEngineHost::setTimeLimitMs(long long milliseconds)
{
    if (milliseconds <= 0)
        throw std::invalid_argument("time limit must be positive");
    timeLimit().store(milliseconds, std::memory_order_relaxed);
}

} // namespace krellix
