#pragma once

#include "robothost/HostProcess.h"

#include "krellix/NativeLibrarySettings.h"

#include <cstdint>
#include <string>
#include <vector>

// Why a team's host stopped, in the words of a forfeit: "its library crashed
// (segmentation fault)".
namespace robothost {

enum class Phase { Loading, Playing };

// Ends the host and tells why it stopped answering (status: Closed,
// TimedOut or Invalid with problem).
std::string causeOfEnd(HostProcess& host, HostProcess::Status status, const std::string& problem, Phase phase,
                       const krellix::NativeLibrarySettings& settings);
// From a Breach frame's payload; a damaged one is an invalid reply.
std::string causeOfBreach(const std::vector<std::uint8_t>& payload);
// From a Failed frame's payload.
std::string causeOfFailure(const std::vector<std::uint8_t>& payload, const krellix::NativeLibrarySettings& settings);
// A stranger's text made safe for a terminal: control characters become '?'.
std::string printable(const std::string& text);
// "segmentation fault" for SIGSEGV, "signal 10 (SIGUSR1)" for signals without words of their own.
std::string signalInWords(int signal);

} // namespace robothost
