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

    // Writes section(row, column) : LABEL : text as one line on standard error.
    void messageCallback(const ::AngelScript::asSMessageInfo* message);

    // The number of statements one program call may execute before it is cut
    // short. Taken from KRELLIX_SCRIPT_BUDGET when set, else DEFAULT_STATEMENT_BUDGET.
    static constexpr long long DEFAULT_STATEMENT_BUDGET = 1000000;
    static long long getStatementBudget();
    static void setStatementBudget(long long statements);

    // Wall-clock limit of one program call, for work the statement count
    // cannot see (a single statement that runs long).
    static constexpr long long DEFAULT_TIME_LIMIT_MS = 5000;
    static long long getTimeLimitMs();
    static void setTimeLimitMs(long long milliseconds);

private:
    explicit ScriptEngineHost(::AngelScript::asIScriptEngine* engine);

    ::AngelScript::asIScriptEngine* engine;
};

// Reads a statement budget from text such as the environment variable's
// value; returns the fallback for anything but a positive decimal number.
long long parseStatementBudget(const char* text, long long fallback);

} // namespace krellix
