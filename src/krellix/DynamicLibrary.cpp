#include "krellix/DynamicLibrary.h"

#include <dlfcn.h>

namespace krellix {

namespace {

std::string takeLoaderError(const char* fallback)
{
    const char* text = dlerror();
    return text ? text : fallback;
}

// dlopen searches the library path for a name without a slash; a robot
// library is named relative to the working directory instead.
std::string loaderPath(const std::string& path)
{
    return path.find('/') == std::string::npos ? "./" + path : path;
}

} // namespace

DynamicLibrary::~DynamicLibrary()
{
    close();
}

bool DynamicLibrary::open(const std::string& path)
{
    close();
    dlerror();
    handle = dlopen(loaderPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    error = handle ? std::string() : takeLoaderError("unknown error");
    return handle != nullptr;
}

void* DynamicLibrary::findSymbol(const std::string& name)
{
    if (!handle) {
        error = "library not loaded";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(handle, name.c_str());
    // A symbol may legitimately be null; only dlerror tells a missing one apart.
    const char* text = dlerror();
    error = text ? text : std::string();
    if (!symbol && !text)
        error = "symbol " + name + " is null";
    return text ? nullptr : symbol;
}

void DynamicLibrary::close()
{
    if (handle) {
        dlclose(handle);
        handle = nullptr;
    }
}

} // namespace krellix
