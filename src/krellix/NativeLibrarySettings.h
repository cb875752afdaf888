#pragma once

#include <cstdint>

namespace krellix {

// How native robot libraries are run. By default each team's library runs in
// a sandboxed host process of its own (see docs/robot-guide.md); in process
// it runs inside Krellix with all of the user's rights, as fast as it can,
// and a crash takes Krellix with it: only for libraries one wrote oneself.
struct NativeLibrarySettings {
    static constexpr std::int32_t DEFAULT_TURN_DEADLINE_MS = 1000;
    static constexpr std::int32_t DEFAULT_LOAD_DEADLINE_MS = 5000;
    static constexpr std::int32_t DEFAULT_MEMORY_MIB = 1024;
    static constexpr std::int32_t DEFAULT_CPU_SECONDS = 600;

    bool inProcess = false;
    // The time a team's host has to answer all its robots' calls of one turn.
    std::int32_t turnDeadlineMs = DEFAULT_TURN_DEADLINE_MS;
    // The time a host has to load the library (its constructors included).
    std::int32_t loadDeadlineMs = DEFAULT_LOAD_DEADLINE_MS;
    // The address space of a host process: the library, its data and the
    // host's copy of the map.
    std::int32_t memoryMiB = DEFAULT_MEMORY_MIB;
    // CPU time a host may use over the whole game.
    std::int32_t cpuSeconds = DEFAULT_CPU_SECONDS;
};

} // namespace krellix
