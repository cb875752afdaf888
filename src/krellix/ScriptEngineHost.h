#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace AngelScript {
class asIScriptEngine;
struct asSMessageInfo;
} // namespace AngelScript

namespace krellix {

// The one script engine of the process, shared by every session. Created on
// first use, shut down at process exit.
class ScriptEngineHost {
public:
    ScriptEngineHost(const ScriptEngineHost&) = delete;
    ScriptEngineHost& operator=(const ScriptEngineHost&) = delete;
    ~ScriptEngineHost();

    // Creates and configures the engine on the first call; throws
    // "Failed to create script engine" when the engine cannot be had.
    static ScriptEngineHost& instance();

    ::AngelScript::asIScriptEngine* getEngine() const { return engine; }

    // Gives a new engine the properties and registrations of the host's:
    // the same script compiles the same way on both.
    static void configure(::AngelScript::asIScriptEngine* engine);

    // Writes section(row, column) : LABEL : text as one line on standard error.
    void messageCallback(const ::AngelScript::asSMessageInfo* message);

    // The number of steps one program call may take before it is cut short.
    // A step is one loop iteration or one script function call: only loops
    // and recursion can keep a script running, and counting per statement
    // would make every call cost a third more. Taken from
    // KRELLIX_SCRIPT_BUDGET when set, else DEFAULT_STEP_BUDGET.
    static constexpr long long DEFAULT_STEP_BUDGET = 1000000;
    static long long getStepBudget();
    static void setStepBudget(long long steps);

    // Wall-clock limit of one program call, for work the step count cannot
    // see (a long stretch of work between two steps).
    static constexpr long long DEFAULT_TIME_LIMIT_MS = 5000;
    static long long getTimeLimitMs();
    static void setTimeLimitMs(long long milliseconds);

    // Bytes one program call may hold at once, counting everything the
    // script allocates (arrays, strings, objects). Taken from
    // KRELLIX_SCRIPT_MEMORY when set.
    static constexpr long long DEFAULT_CALL_MEMORY = 64LL * 1024 * 1024;
    static long long getCallMemory();
    static void setCallMemory(long long bytes);
    // Bytes all calls of one team may hold at once, what earlier calls left
    // behind included. Taken from KRELLIX_SCRIPT_TEAM_MEMORY when set.
    static constexpr long long DEFAULT_TEAM_MEMORY = 256LL * 1024 * 1024;
    static long long getTeamMemory();
    static void setTeamMemory(long long bytes);
    // The largest single blocks a script may allocate: they bound every
    // array's and string's size, and with it the longest a single
    // operation of theirs (sortAsc, findFirst, +=) can run. An array's
    // elements take one block; a string's characters another.
    static constexpr long long MAX_ARRAY_BLOCK_BYTES = 1024 * 1024;
    // A string's room grows by doubling: with this bound a string can
    // always reach 32 KiB, and 64 KiB when given its size at once.
    static constexpr long long MAX_STRING_BLOCK_BYTES = 64 * 1024 + 1;

    // A script whose compilation takes longer is refused.
    static constexpr long long DEFAULT_COMPILE_TIME_LIMIT_MS = 10000;
    static long long getCompileTimeLimitMs();
    static void setCompileTimeLimitMs(long long milliseconds);

private:
    explicit ScriptEngineHost(::AngelScript::asIScriptEngine* engine);

    ::AngelScript::asIScriptEngine* engine;
};

// Reads a step budget from text such as the environment variable's
// value; returns the fallback for anything but a positive decimal number.
long long parseStepBudget(const char* text, long long fallback);

} // namespace krellix
