#pragma once

#include "krellix/NativeLibrarySettings.h"
#include "krellix/Script.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace krellix {

// A session's programs by name: the built-ins under their names, programs
// loaded from files under the program string as written in the game
// description, so that teams naming the same string share one program.
class ScriptRegistry {
public:
    ScriptRegistry() = default;
    ScriptRegistry(const ScriptRegistry&) = delete;
    ScriptRegistry& operator=(const ScriptRegistry&) = delete;

    // Stores the program under the name, replacing any program stored there.
    // Throws "Null script " or "Not valid script " followed by the name.
    Script* add(const std::string& name, std::shared_ptr<Script> program);
    Script* find(const std::string& name) const;
    // The stored program, shared, so that it can outlive the registry; empty when none.
    std::shared_ptr<Script> share(const std::string& name) const;
    bool contains(const std::string& name) const;

    // A registered program, or a new one built from the file the string
    // names: a script when it contains ".as" anywhere, else a native library
    // when it contains ".dll" or ".so" (sandboxed or in process, as the
    // native library settings say). Throws "Failed to add script " followed
    // by the string for anything else. Callers loading into one registry
    // from several threads serialise their calls.
    Script* getOrLoad(const std::string& program);

    // For native libraries loaded from now on.
    void setNativeLibrarySettings(const NativeLibrarySettings& settings);
    NativeLibrarySettings getNativeLibrarySettings() const;

private:
    std::shared_ptr<Script> loadNativeLibrary(const std::string& path) const;

    mutable std::mutex lock;
    std::map<std::string, std::shared_ptr<Script>> programs;
    NativeLibrarySettings nativeSettings;
};

} // namespace krellix
