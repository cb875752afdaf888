/*
 * Owns the process-wide AngelScript engine and the tunable limits that script calls read.
 * instance() creates the engine once under a mutex, attaches messageCallback and runs configure,
 * which sets engine properties, registers strings, arrays and the game interface, and installs
 * exception translation. The limits live in function-local atomics. The step budget and both
 * memory quotas start from environment variables, falling back to the defaults on bad text, and
 * every setter rejects values that are not positive.
 */
#include "krellix/ScriptEngineHost.h"

#include "krellix/ScriptArray.h"
#include "krellix/ScriptInterface.h"
#include "krellix/ScriptMemory.h"

#include <angelscript.h>
#include <angelscript/scriptstdstring.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace krellix {

namespace {

constexpr int MAX_SCRIPT_STACK_BYTES = 64 * 1024;
// (4 + 8 + 16 + 32 + 64) KiB = 124 KiB = 126976 bytes, handed to the engine in one block.
constexpr int INITIAL_SCRIPT_STACK_BYTES = (4 + 8 + 16 + 32 + 64) * 1024;
// More calls than the stack above can hold.
constexpr int MAX_SCRIPT_CALL_DEPTH = 8192;

// Serialises instance(), so two threads asking at once still create only one engine.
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

// Unlike the budget and quotas below, the time limits are not read from the environment; they
// start at their defaults until a setter changes them.
std::atomic<long long>& timeLimit()
{
    static std::atomic<long long> limit{ScriptEngineHost::DEFAULT_TIME_LIMIT_MS};
    return limit;
}

std::atomic<long long>& compileTimeLimit()
{
    static std::atomic<long long> limit{ScriptEngineHost::DEFAULT_COMPILE_TIME_LIMIT_MS};
    return limit;
}

// Parses with parseStepBudget and a fallback of 0, so any text that parser rejects comes back as
// 0. Such text is reported and replaced: KRELLIX_SCRIPT_MEMORY=64M stops strtoll at 'M', yields 0,
// and the default is used.
long long positiveFromEnvironment(const char* name, long long fallback, const char* unit)
{
    const char* text = std::getenv(name);
    if (!text)
        return fallback;
    const long long value = parseStepBudget(text, 0);
    if (value > 0)
        return value;
    std::cerr << "Ignoring " << name << "=" << text << ": not a positive number of " << unit << ", using " << fallback
              << std::endl;
    return fallback;
}

std::atomic<long long>& stepBudget()
{
    // Initialised on the first call, so the environment is read once per process; a later
    // setStepBudget overwrites the value.
    static std::atomic<long long> budget{
        positiveFromEnvironment("KRELLIX_SCRIPT_BUDGET", ScriptEngineHost::DEFAULT_STEP_BUDGET, "steps")};
    return budget;
}

std::atomic<long long>& callMemory()
{
    static std::atomic<long long> bytes{
        positiveFromEnvironment("KRELLIX_SCRIPT_MEMORY", ScriptEngineHost::DEFAULT_CALL_MEMORY, "bytes")};
    return bytes;
}

std::atomic<long long>& teamMemory()
{
    static std::atomic<long long> bytes{
        positiveFromEnvironment("KRELLIX_SCRIPT_TEAM_MEMORY", ScriptEngineHost::DEFAULT_TEAM_MEMORY, "bytes")};
    return bytes;
}

// Used by the memory and compile-time setters; the step and time setters repeat the same check
// inline with their own messages.
void setPositive(std::atomic<long long>& setting, long long value, const char* what)
{
    if (value <= 0)
        throw std::invalid_argument(std::string(what) + " must be positive");
    setting.store(value, std::memory_order_relaxed);
}

// An error thrown by a host operation shows in the script's exception line with its own text.
void translateAppException(::AngelScript::asIScriptContext* context, void*)
{
    // A bare throw rethrows the exception the engine is currently handling, which is how its type
    // is recovered here.
    try {
        throw;
    } catch (const std::exception& error) {
        context->SetException(error.what());
    } catch (...) {
        context->SetException("unknown error in a host operation");
    }
}

} // namespace

long long ScriptEngineHost::getCallMemory()
{
    return callMemory().load(std::memory_order_relaxed);
}

void ScriptEngineHost::setCallMemory(long long bytes)
{
    setPositive(callMemory(), bytes, "memory quota");
}

long long ScriptEngineHost::getTeamMemory()
{
    return teamMemory().load(std::memory_order_relaxed);
}

void ScriptEngineHost::setTeamMemory(long long bytes)
{
    setPositive(teamMemory(), bytes, "memory quota");
}

long long ScriptEngineHost::getCompileTimeLimitMs()
{
    return compileTimeLimit().load(std::memory_order_relaxed);
}

void ScriptEngineHost::setCompileTimeLimitMs(long long milliseconds)
{
    setPositive(compileTimeLimit(), milliseconds, "compile time limit");
}

long long parseStepBudget(const char* text, long long fallback)
{
    // The first character is checked by hand because strtoll would accept leading whitespace and a
    // sign: " 5" and "+5" both give the fallback.
    if (!text || *text < '0' || *text > '9')
        return fallback;
    char* end = nullptr;
    // errno is cleared first so that an ERANGE left by strtoll marks a number too large for long
    // long.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // *end != '\0' rejects trailing text such as "10k", and value <= 0 rejects "0".
    if (errno != 0 || *end != '\0' || value <= 0)
        return fallback;
    return value;
}

ScriptEngineHost::ScriptEngineHost(::AngelScript::asIScriptEngine* engine) : engine(engine) {}

ScriptEngineHost::~ScriptEngineHost()
{
    engine->ShutDownAndRelease();
}

void ScriptEngineHost::configure(::AngelScript::asIScriptEngine* engine)
{
    using namespace ::AngelScript;

    // With global variables refused, a compiled script has no global state to carry from one call
    // to the next.
    engine->SetEngineProperty(::AngelScript::asEP_DISALLOW_GLOBAL_VARS, 1);
    engine->SetEngineProperty(::AngelScript::asEP_DISALLOW_VALUE_ASSIGN_FOR_REF_TYPE, 1);
    // The line callback then runs once per loop iteration and function call
    // instead of once per statement: the budget counts steps (see getStepBudget).
    engine->SetEngineProperty(::AngelScript::asEP_BUILD_WITHOUT_LINE_CUES, 1);
    // Endless recursion ends in a script exception long before memory runs out.
    engine->SetEngineProperty(::AngelScript::asEP_MAX_STACK_SIZE, MAX_SCRIPT_STACK_BYTES);
    // The whole stack in one block at once: a stack that grows would ask
    // for blocks larger than a script may allocate, in the middle of its
    // call. The engine's growing blocks of 4 to 64 KiB held this much.
    engine->SetEngineProperty(::AngelScript::asEP_INIT_STACK_SIZE, INITIAL_SCRIPT_STACK_BYTES);
    // Room for every call the stack allows, for the same reason: the list of
    // calls would otherwise be copied every ten calls, which makes deep
    // recursion slow as well.
    engine->SetEngineProperty(::AngelScript::asEP_INIT_CALL_STACK_SIZE, MAX_SCRIPT_CALL_DEPTH);
    ::AngelScript::RegisterStdString(engine);
    // Strings are registered before the interface, whose print and setDebugText declarations take
    // "const string &in".
    registerScriptArray(engine);
    registerScriptInterface(engine);
    engine->SetTranslateAppExceptionCallback(asFUNCTION(translateAppException), nullptr, asCALL_CDECL);
}

ScriptEngineHost& ScriptEngineHost::instance()
{
    std::lock_guard<std::mutex> guard(hostMutex());
    std::unique_ptr<ScriptEngineHost>& host = hostSlot();
    if (host)
        return *host;

    installScriptMemoryFunctions();
    ::AngelScript::asIScriptEngine* engine = ::AngelScript::asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!engine)
        throw std::runtime_error("Failed to create script engine");
    // Until it is stored in the slot, the unique_ptr owns the host, so a throw in configure shuts
    // the engine down and leaves the slot empty for the next attempt.
    std::unique_ptr<ScriptEngineHost> created(new ScriptEngineHost(engine));

    using namespace ::AngelScript;
    // Bound to the new host before configure, so messages about failed registrations are already
    // printed.
    engine->SetMessageCallback(asMETHOD(ScriptEngineHost, messageCallback), created.get(), asCALL_THISCALL);
    configure(engine);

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
    // A null section or message prints as empty text. The "ERR " label is padded to four
    // characters like WARN and INFO, giving lines such as "bot.as(12, 5) : ERR  : ...".
    const std::string line = std::string(message->section ? message->section : "") + "(" +
                             std::to_string(message->row) + ", " + std::to_string(message->col) + ") : " + label +
                             " : " + (message->message ? message->message : "") + "\n";
    // The line is assembled first and written with one insertion, so its parts do not go out as
    // separate writes.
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
