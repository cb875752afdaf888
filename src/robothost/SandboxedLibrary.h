#pragma once

#include "robothost/HostProcess.h"

#include "krellix/NativeLibrarySettings.h"
#include "krellix/TeamBatchProgram.h"

#include <memory>
#include <string>

namespace robothost {

// A native robot library run in robot host processes, one per team and run,
// so that whatever it does costs only its own team (see docs/robot-guide.md).
class SandboxedLibrary : public krellix::TeamBatchProgram {
public:
    // Loads the library once in a host to learn whether it can run. A missing
    // file or entry is printed as the in-process loader prints it and leaves
    // the program invalid. A library that fails otherwise while loading (its
    // constructor crashes, exits, loops, breaks the sandbox) is valid: every
    // team using it forfeits in its first turn. Throws std::runtime_error
    // when no host can be started.
    SandboxedLibrary(const std::string& path, const std::string& entryName,
                     const krellix::NativeLibrarySettings& settings);

    bool isValid() const override { return valid; }
    std::unique_ptr<krellix::TeamBatch> startTeam(const krellix::Team& team, const krellix::GameMap& map) override;

    const std::string& getPath() const { return path; }
    const std::string& getEntryName() const { return entryName; }
    const std::string& getHostExecutable() const { return hostExecutable; }
    const krellix::NativeLibrarySettings& getSettings() const { return settings; }
    // Why loading failed in the sandbox, or empty.
    const std::string& getLoadFailure() const { return loadFailure; }

private:
    std::string path;
    std::string entryName;
    krellix::NativeLibrarySettings settings;
    std::string hostExecutable;
    bool valid = false;
    std::string loadFailure;
};

// Starts a host and asks it to load the library: Start is sent.
std::unique_ptr<HostProcess> startHost(const SandboxedLibrary& library, const std::string& label);

// How loading went: Ready, refused by the loader (text: its message, kind:
// which step), or failed otherwise (text: the cause in words; the host has ended).
struct LoadOutcome {
    enum class Result { Ready, Refused, Failed };
    Result result = Result::Failed;
    LoadFailure refusal = LoadFailure::Library;
    std::string text;
};
LoadOutcome awaitLoad(HostProcess& host, Clock::time_point deadline, const krellix::NativeLibrarySettings& settings);

} // namespace robothost
