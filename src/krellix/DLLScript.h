#pragma once

#include "krellix/DynamicLibrary.h"
#include "krellix/LocalScript.h"

#include <string>

namespace krellix {

// A robot program in a native library that exports
// extern "C" void execute(krellix::RobotController*).
// It runs in our address space: nothing bounds or guards it.
class DLLScript : public LocalScript {
public:
    // Never throws for a missing library or entry: it prints why on standard
    // error and stays invalid.
    DLLScript(const std::string& path, const std::string& entryName);

    const std::string& getPath() const { return path; }
    void* getLibraryHandle() const { return library.getHandle(); }

private:
    std::string path;
    DynamicLibrary library;
};

} // namespace krellix
