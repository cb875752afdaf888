#pragma once

#include <cstdint>

// What the host process may do. Before the library is loaded: resource
// limits, a handler that reports a forbidden system call, and a first
// system-call filter under which the dynamic loader (and the library's
// constructors) may open files for reading but not write a file, connect,
// start a process or execute a program. Once the library is loaded: a strict
// filter that leaves computing and the exchange with the engine. A system
// call outside the filters is reported on the channel and kills the process
// (SIGSYS); a few harmless queries of the C and C++ runtimes fail with EPERM
// instead. See docs/robot-guide.md for the lists.
namespace robothost {

// setrlimit: address space (memoryMiB), CPU time (cpuSeconds, then SIGXCPU),
// no core files, no file writes, few descriptors, no new processes.
void limitResources(std::uint32_t memoryMiB, std::uint32_t cpuSeconds);
// Closes every descriptor above the channel (3).
void closeInheritedDescriptors();
// The SIGSYS handler that reports the forbidden call on the channel.
void installBreachReport(bool loading);
// Throws std::runtime_error when the kernel refuses the filter.
void enterLoadingSandbox();
void enterPlayingSandbox();

} // namespace robothost
