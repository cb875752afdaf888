#pragma once

#include "robothost/Wire.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace robothost {

using Clock = std::chrono::steady_clock;

// One robot host process seen from the engine: started with posix_spawn (safe
// on any thread of a multi-threaded program) in a session and process group
// of its own, with an empty environment, standard input from /dev/null, its
// standard output and error captured, the channel on descriptor 3 and no
// other descriptor. It dies with the thread that started it
// (PR_SET_PDEATHSIG, set by the host itself) and when its channel closes.
// What it prints is passed on to our standard error, at most
// OUTPUT_LIMIT bytes; the rest is dropped with a note.
class HostProcess {
public:
    static constexpr std::size_t OUTPUT_LIMIT = 64 * 1024;

    enum class Status { Done, Closed, TimedOut, Invalid };

    // label names the host's owner in the note about dropped output. Throws
    // std::runtime_error when the process cannot be started.
    HostProcess(const std::string& executable, const std::string& label);
    // Ends the process if it still runs.
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Sends a whole frame by the deadline.
    Status send(const WireWriter& frame, Clock::time_point deadline);
    // Waits for one frame. A payload longer than maxPayload, or a type that
    // is not a host's, is Invalid with problem saying why. A frame that is
    // already there is taken even after the deadline.
    Status receive(Message& type, std::vector<std::uint8_t>& payload, std::uint32_t maxPayload,
                   Clock::time_point deadline, std::string& problem);

    // Kills the process group, reaps the process and returns its wait
    // status; later calls return the same status.
    int end();
    // Whether end found the process still alive and killed it; only
    // meaningful after end.
    bool wasKilled() const { return killed; }
    pid_t getPid() const { return pid; }

private:
    Status readExactly(std::uint8_t* out, std::size_t size, Clock::time_point deadline);
    // Waits until the channel is ready for events (or the deadline passes),
    // passing the host's output on meanwhile. False on time-out.
    bool waitFor(short events, Clock::time_point deadline);
    void passOutputOn();

    std::string label;
    pid_t pid = -1;
    int channel = -1;
    int output = -1;
    std::size_t outputPassed = 0;
    bool outputCut = false;
    bool ended = false;
    bool killed = false;
    int waitStatus = 0;
};

// The host executable: KRELLIX_ROBOTHOST when set, else krellix-robothost
// next to the running program, else the one of the build tree this was built
// in. Throws std::runtime_error when there is none.
std::string findHostExecutable();

// A descriptor the host starts with: source here (/dev/null when negative)
// becomes target there.
struct HostDescriptor {
    int source;
    int target;
};

// Starts the host executable in a mode ("--serve", "--trial-compile") in a
// session of its own, with an empty environment, default signal handling and
// no other descriptor than these. Throws std::runtime_error "Can't start the
// robot host EXECUTABLE: REASON".
pid_t spawnHost(const std::string& executable, const std::string& mode, const std::vector<HostDescriptor>& descriptors);

} // namespace robothost
