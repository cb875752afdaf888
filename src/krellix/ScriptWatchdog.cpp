/*
 * Keeps one thread, started on first use, that checks each registered WatchedCall every
 * POLL_INTERVAL and aborts its running context once its run flag is cleared or its deadline has
 * passed. watch and forget register a thread's record; begin and end bracket each call under the
 * record's lock, so the watchdog never aborts a context after end. cut keeps only the first reason
 * given.
 */
#include "krellix/ScriptWatchdog.h"

#include <angelscript.h>

#include <algorithm>
#include <condition_variable>
#include <thread>
#include <vector>

namespace krellix {

namespace {

class Watchdog {
public:
    // The thread is declared last, so the mutex, condition and list exist before it starts.
    Watchdog() : thread(&Watchdog::run, this) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            quitting = true;
        }
        wake.notify_all();
        // Joined before the members it uses are destroyed.
        thread.join();
    }

    void add(WatchedCall* call)
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            calls.push_back(call);
        }
        // Wakes the thread if it is waiting on an empty list.
        wake.notify_all();
    }

    void remove(WatchedCall* call)
    {
        std::lock_guard<std::mutex> guard(mutex);
        // The watchdog holds this mutex while it walks the list, so the record is no longer
        // touched once remove returns.
        calls.erase(std::remove(calls.begin(), calls.end(), call), calls.end());
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> guard(mutex);
        while (!quitting) {
            if (calls.empty()) {
                // Sleeps without timeout while nothing is watched; the loop re-checks after any
                // wakeup.
                wake.wait(guard);
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            for (WatchedCall* call : calls) {
                std::lock_guard<std::mutex> callGuard(call->lock);
                // No call is running on this record.
                if (!call->context)
                    continue;
                // A stopped session is reported as Stop even when its deadline has also passed.
                if (call->runFlag && !call->runFlag->load(std::memory_order_relaxed))
                    ScriptWatchdog::cut(*call, ScriptCut::Stop);
                else if (now >= call->deadline)
                    ScriptWatchdog::cut(*call, ScriptCut::Time);
            }
            // The wait releases the mutex so add and remove can proceed; the destructor's notify
            // ends it early.
            wake.wait_for(guard, ScriptWatchdog::POLL_INTERVAL);
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<WatchedCall*> calls;
    bool quitting = false;
    std::thread thread;
};

Watchdog& watchdog()
{
    // Created on the first watch or forget, and torn down at program exit.
    static Watchdog instance;
    return instance;
}

} // namespace

void ScriptWatchdog::watch(WatchedCall& call)
{
    watchdog().add(&call);
}

void ScriptWatchdog::forget(WatchedCall& call)
{
    watchdog().remove(&call);
}

void ScriptWatchdog::begin(WatchedCall& call, ::AngelScript::asIScriptContext* context,
                           std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* runFlag)
{
    std::lock_guard<std::mutex> guard(call.lock);
    call.context = context;
    call.deadline = deadline;
    call.runFlag = runFlag;
}

void ScriptWatchdog::end(WatchedCall& call)
{
    std::lock_guard<std::mutex> guard(call.lock);
    call.context = nullptr;
    call.runFlag = nullptr;
}

// Called with call.lock held by the watchdog, or by the calling thread itself.
void ScriptWatchdog::cut(WatchedCall& call, ScriptCut reason)
{
    int none = static_cast<int>(ScriptCut::None);
    // Replaces only None, so the first reason stays.
    call.cut.compare_exchange_strong(none, static_cast<int>(reason));
    // With no context set, only the reason is recorded.
    if (call.context)
        call.context->Abort();
}

} // namespace krellix
