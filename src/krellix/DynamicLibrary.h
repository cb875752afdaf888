#pragma once

#include <string>

namespace krellix {

// A shared library opened with its symbols kept to itself, so that two robot
// libraries defining the same names do not interfere. Closed on destruction.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    // False when the library cannot be loaded; getError then tells why.
    bool open(const std::string& path);
    // Null when the symbol is missing; getError then tells why.
    void* findSymbol(const std::string& name);
    void close();

    bool isOpen() const { return handle != nullptr; }
    void* getHandle() const { return handle; }
    const std::string& getError() const { return error; }

private:
    void* handle = nullptr;
    std::string error;
};

} // namespace krellix
