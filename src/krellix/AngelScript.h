#pragma once

#include "krellix/Script.h"

#include <memory>
#include <string>

namespace AngelScript {
class asIScriptEngine;
} // namespace AngelScript

namespace krellix {

// What one program call did: the steps it took and why it was cut
// short, if it was.
struct ScriptCallReport {
    long long steps = 0;
    bool hitBudget = false;
    bool timedOut = false;
    bool stopped = false;
    bool overMemory = false;
    // Bytes the call held at most.
    long long peakMemory = 0;
};

class CompiledScript;

// A robot program compiled from an AngelScript source file.
class AngelScript : public Script {
public:
    // Compiles the file, or shares the module compiled from the same file
    // and content for another program; throws a runtime error naming the
    // path when it cannot.
    explicit AngelScript(const std::string& path);
    ~AngelScript() override;
    AngelScript(const AngelScript&) = delete;
    AngelScript& operator=(const AngelScript&) = delete;

    bool isValid() const override { return compiled != nullptr; }

    // Runs the script's execute once. A script exception, an exhausted
    // step budget, the time limit, the memory quota or a stop request of the
    // session ends the call early; each is reported on standard error (a
    // stop silently), naming the team, robot, turn and seed, and the robot
    // keeps the intents recorded so far.
    void execute(RobotController* controller) override;

    const std::string& getPath() const { return path; }
    std::string getModuleName() const;

    // Facts about the last call made on the calling thread.
    static const ScriptCallReport& getLastCallReport();
    static long long getLastStepCount() { return getLastCallReport().steps; }
    static bool lastCallHitBudget() { return getLastCallReport().hitBudget; }

private:
    std::string path;
    ::AngelScript::asIScriptEngine* engine = nullptr;
    std::shared_ptr<CompiledScript> compiled;
};

} // namespace krellix
