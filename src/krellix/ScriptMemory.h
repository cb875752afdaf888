#pragma once

#include <atomic>
#include <cstddef>

namespace krellix {

// What one robot program call may allocate and has allocated. Every
// allocation made on the calling thread while the account is armed counts:
// the engine's (arrays, script objects) and operator new's (strings, and
// anything else a registered type allocates), minus what is freed meanwhile.
struct ScriptMemoryAccount {
    long long limit = 0;              // bytes the call may hold at once
    long long largestBlock = 0;       // largest block through operator new (strings)
    long long largestEngineBlock = 0; // largest block through the engine (arrays, objects)
    long long used = 0;
    long long peak = 0;
    bool exceeded = false;
    bool blockTooLarge = false;
    long long refusedBytes = 0;
    // Set to cutReason when an allocation is refused, so that a script that
    // catches the exception cannot go on.
    std::atomic<int>* cutFlag = nullptr;
    int cutReason = 0;
};

// The account armed on the calling thread, if any. Read on every allocation
// of the process and around every game operation a script calls, so it is
// reached directly (the engine is linked into programs, never loaded later).
inline thread_local ScriptMemoryAccount* armedScriptMemory __attribute__((tls_model("initial-exec"))) = nullptr;

// Arms the account for the calling thread for its lifetime.
class ScriptMemoryScope {
public:
    explicit ScriptMemoryScope(ScriptMemoryAccount& account) : previous(armedScriptMemory)
    {
        armedScriptMemory = &account;
    }
    ~ScriptMemoryScope() { armedScriptMemory = previous; }
    ScriptMemoryScope(const ScriptMemoryScope&) = delete;
    ScriptMemoryScope& operator=(const ScriptMemoryScope&) = delete;

private:
    ScriptMemoryAccount* previous;
};

// Stops counting for its lifetime: the game's own operations called by a
// script allocate what the game needs, not what the script asked for.
class ScriptMemoryPause {
public:
    ScriptMemoryPause() : paused(armedScriptMemory) { armedScriptMemory = nullptr; }
    ~ScriptMemoryPause() { armedScriptMemory = paused; }
    ScriptMemoryPause(const ScriptMemoryPause&) = delete;
    ScriptMemoryPause& operator=(const ScriptMemoryPause&) = delete;

private:
    ScriptMemoryAccount* paused;
};

// Makes the script engine allocate through the accounting; call before the engine is created.
void installScriptMemoryFunctions();

} // namespace krellix
