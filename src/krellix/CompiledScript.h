#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace AngelScript {
class asIScriptModule;
class asIScriptFunction;
} // namespace AngelScript

namespace krellix {

// A compiled robot script, shared by every program of every game that names
// the same file with the same content: scripts keep no state between calls
// (no global variables), so one module serves them all. The module is
// discarded when the last program using it goes.
class CompiledScript {
public:
    // The compiled module for the file as it is now, compiled if no game in
    // the process uses it already. Throws the load errors of AngelScript.
    static std::shared_ptr<CompiledScript> obtain(const std::string& path);
    // Compiled scripts in use in the process.
    static std::size_t countInUse();
    // The trial compile a load starts in a fresh process: compiles the
    // serialized source (ScriptSource::serialize) on an engine of its own,
    // for the time it takes and whether the compiler survives it.
    static void compileTrial(const std::string& serializedSource);

    CompiledScript(const CompiledScript&) = delete;
    CompiledScript& operator=(const CompiledScript&) = delete;
    ~CompiledScript();

    ::AngelScript::asIScriptFunction* getEntry() const { return entry; }
    std::string getModuleName() const;

private:
    CompiledScript() = default;

    std::string key;
    ::AngelScript::asIScriptModule* module = nullptr;
    ::AngelScript::asIScriptFunction* entry = nullptr;
};

} // namespace krellix
