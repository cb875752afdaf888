/*
 * Turns the ways a robot host can stop into the short phrases of a forfeit message. causeOfEnd
 * ends the host first and reads its wait status, then picks a cause in a fixed order: normal exit,
 * forbidden system call, CPU limit, other crash, then the reply status, and last whether the host
 * was killed on this side. causeOfBreach and causeOfFailure decode the payloads of Breach and
 * Failed frames with WireReader.
 */
#include "robothost/FailureCause.h"

#include <seccomp.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>

namespace robothost {

namespace {

std::string whileLoading(Phase phase)
{
    return phase == Phase::Loading ? " while loading" : "";
}

// Names the call for the native architecture; the resolver's string is released with free, and an
// unknown number reads as "system call N".
std::string systemCallName(std::uint32_t number)
{
    const std::unique_ptr<char, decltype(&std::free)> name(
        seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, static_cast<int>(number)), &std::free);
    return name ? std::string(name.get()) : "system call " + std::to_string(number);
}

} // namespace

std::string signalInWords(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "segmentation fault";
    case SIGBUS:
        return "bus error";
    case SIGFPE:
        return "arithmetic exception";
    case SIGILL:
        return "illegal instruction";
    case SIGABRT:
        return "abort";
    case SIGTRAP:
        return "breakpoint trap";
    default:
        break;
    }
    // sigabbrev_np gives the name without its "SIG" prefix, or null for an unknown number, which
    // then shows as just "signal N".
    const char* abbreviation = sigabbrev_np(signal);
    return "signal " + std::to_string(signal) + (abbreviation ? std::string(" (SIG") + abbreviation + ")" : "");
}

std::string printable(const std::string& text)
{
    // Works byte by byte: bytes from 128 up are kept, so UTF-8 text passes, while "a\nb" becomes
    // "a?b".
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return shown;
}

std::string causeOfEnd(HostProcess& host, HostProcess::Status status, const std::string& problem, Phase phase,
                       const krellix::NativeLibrarySettings& settings)
{
    // end reaps the host, killing it if it still runs, so the wait status and the killed flag are
    // read only after it.
    const int wait = host.end();
    const bool killedHere = host.wasKilled();
    if (WIFEXITED(wait))
        return "its library exited" + whileLoading(phase) + " (status " + std::to_string(WEXITSTATUS(wait)) + ")";
    const int signal = WIFSIGNALED(wait) ? WTERMSIG(wait) : 0;
    // The sandbox's forbidden call shows as SIGSYS.
    if (signal == SIGSYS)
        return "its library made a system call the sandbox forbids" + whileLoading(phase);
    // The CPU limit shows as SIGXCPU.
    if (signal == SIGXCPU)
        return "its library used up its CPU time (" + std::to_string(settings.cpuSeconds) + " s)";
    // SIGKILL is left out because end sends it itself; such a death is told by the reply status or
    // killedHere below.
    if (signal != 0 && signal != SIGKILL)
        return "its library crashed" + whileLoading(phase) + " (" + signalInWords(signal) + ")";
    // Reached only when the host was killed with SIGKILL or its status was not a signal.
    if (status == HostProcess::Status::Invalid)
        return "its library sent an invalid reply: " + problem;
    if (status == HostProcess::Status::TimedOut)
        return phase == Phase::Loading
                   ? "its library did not finish loading within " + std::to_string(settings.loadDeadlineMs) + " ms"
                   : "its library missed the turn's deadline (" + std::to_string(settings.turnDeadlineMs) + " ms)";
    // With status Closed and a host still alive when end ran, the host had shut its side of the
    // channel without exiting.
    if (killedHere)
        return "its library closed its connection to Krellix" + whileLoading(phase);
    return "its robot host was killed" + whileLoading(phase);
}

std::string causeOfBreach(const std::vector<std::uint8_t>& payload)
{
    // The payload is two 32-bit words, the call number and a loading flag, and nothing more; any
    // nonzero flag means loading.
    WireReader in(payload.data(), payload.size());
    const std::uint32_t number = in.u32();
    const std::uint32_t loading = in.u32();
    in.expectEnd();
    return "its library made a system call the sandbox forbids (" + systemCallName(number) + ")" +
           whileLoading(loading ? Phase::Loading : Phase::Playing);
}

std::string causeOfFailure(const std::vector<std::uint8_t>& payload, const krellix::NativeLibrarySettings& settings)
{
    WireReader in(payload.data(), payload.size());
    const std::uint32_t kind = in.u32();
    // The second word, a signed 32-bit value, is read to keep the layout and then dropped.
    in.i32();
    const std::string text = printable(in.text(MAX_REPORT_TEXT));
    in.expectEnd();
    // Kinds outside the three known values fall through to the WireError below.
    switch (static_cast<CallFailure>(kind)) {
    case CallFailure::Exception:
        return "its library stopped on an error: " + text;
    case CallFailure::OutOfMemory:
        return "its library ran out of memory (limit " + std::to_string(settings.memoryMiB) + " MiB)";
    case CallFailure::BadRequest:
        return "its robot host failed: " + text;
    }
    throw WireError("unknown failure kind " + std::to_string(kind));
}

} // namespace robothost
