#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

namespace AngelScript {
class asIScriptContext;
} // namespace AngelScript

namespace krellix {

// Why a program call was cut short.
enum class ScriptCut : int { None = 0, Budget, Time, Stop, Memory };

// A thread's script calls as the watchdog sees them: one record per thread,
// reused from call to call.
struct WatchedCall {
    std::mutex lock;
    ::AngelScript::asIScriptContext* context = nullptr; // set while a call runs
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* runFlag = nullptr;
    std::atomic<int> cut{0};
    // Kept by the calling thread only.
    long long budget = 0;
    long long steps = 0;
};

// One thread for the process that ends calls past their deadline and calls
// of stopped sessions, wherever the script is: an abort from another thread
// takes effect at the script's next function call, loop round or return
// from a registered operation.
class ScriptWatchdog {
public:
    // How often running calls are looked at: a stop takes effect within this.
    static constexpr std::chrono::milliseconds POLL_INTERVAL{50};

    static void watch(WatchedCall& call);
    static void forget(WatchedCall& call);
    // Around one call; the context must stay valid until end.
    static void begin(WatchedCall& call, ::AngelScript::asIScriptContext* context,
                      std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* runFlag);
    static void end(WatchedCall& call);
    // Cuts the call for the reason unless it is cut already.
    static void cut(WatchedCall& call, ScriptCut reason);
};

} // namespace krellix
