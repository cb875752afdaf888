#pragma once

#include "krellix/DynamicLibrary.h"
#include "krellix/LocalScript.h"

#include <string>

namespace krellix {

// A robot program in a native library that exports
// extern "C" void execute(krellix::RobotController*).
// It runs in our address space: nothing bounds or guards it. This is the
// unsafe in-process mode; by default libraries run sandboxed
// (robothost::SandboxedLibrary).
class DLLScript : public LocalScript {
public:
    // Never throws for a missing library or entry: it prints why on standard
    // error and stays invalid.
    DLLScript(const std::string& path, const std::string& entryName);

    // The diagnostics of a library that cannot be loaded, or that lacks its
    // entry, on standard error; error is the loader's own text.
    static void printLibraryFailure(const std::string& path, const std::string& error);
    static void printEntryFailure(const std::string& path, const std::string& entryName, const std::string& error);

    const std::string& getPath() const { return path; }
    void* getLibraryHandle() const { return library.getHandle(); }

private:
    std::string path;
    DynamicLibrary library;
};

} // namespace krellix
