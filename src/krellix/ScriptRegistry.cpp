/*
 * Keeps a session's programs by name behind one mutex and builds missing ones from files.
 * getOrLoad looks the string up, builds a script or a native library when it is absent, and stores
 * the result through add, which rejects null or invalid programs.
 */
#include "krellix/ScriptRegistry.h"

#include "krellix/AngelScript.h"
#include "krellix/DLLScript.h"
#include "robothost/SandboxedLibrary.h"

#include <stdexcept>

namespace krellix {

Script* ScriptRegistry::add(const std::string& name, std::shared_ptr<Script> program)
{
    std::lock_guard<std::mutex> guard(lock);
    // The checks come before storing, so a rejected program leaves any program already under the
    // name in place.
    if (!program)
        throw std::runtime_error("Null script " + name);
    if (!program->isValid())
        throw std::runtime_error("Not valid script " + name);
    Script* stored = program.get();
    // Replacing drops the registry's share of the old program; raw pointers from earlier find
    // calls stay valid only while something else still shares it.
    programs[name] = std::move(program);
    return stored;
}

Script* ScriptRegistry::find(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = programs.find(name);
    return found == programs.end() ? nullptr : found->second.get();
}

std::shared_ptr<Script> ScriptRegistry::share(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = programs.find(name);
    return found == programs.end() ? nullptr : found->second;
}

bool ScriptRegistry::contains(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(lock);
    return programs.count(name) != 0;
}

std::shared_ptr<Script> ScriptRegistry::loadNativeLibrary(const std::string& path) const
{
    // The settings are copied under the lock and the library is built without holding it. Both
    // kinds look up the entry named execute.
    const NativeLibrarySettings settings = getNativeLibrarySettings();
    if (settings.inProcess)
        return std::make_shared<DLLScript>(path, "execute");
    return std::make_shared<robothost::SandboxedLibrary>(path, "execute", settings);
}

Script* ScriptRegistry::getOrLoad(const std::string& program)
{
    // A file is read only when no program is registered under exactly this string.
    if (Script* found = find(program))
        return found;

    std::shared_ptr<Script> loaded;
    // Extensions are matched as substrings anywhere, and ".as" is tested first: "game.as.so"
    // becomes a script and "robot.so.1" a native library.
    if (program.find(".as") != std::string::npos)
        loaded = std::make_shared<AngelScript>(program);
    else if (program.find(".dll") != std::string::npos || program.find(".so") != std::string::npos)
        loaded = loadNativeLibrary(program);
    else
        throw std::runtime_error("Failed to add script " + program);
    return add(program, std::move(loaded));
}

void ScriptRegistry::setNativeLibrarySettings(const NativeLibrarySettings& settings)
{
    std::lock_guard<std::mutex> guard(lock);
    nativeSettings = settings;
}

NativeLibrarySettings ScriptRegistry::getNativeLibrarySettings() const
{
    std::lock_guard<std::mutex> guard(lock);
    return nativeSettings;
}

} // namespace krellix
