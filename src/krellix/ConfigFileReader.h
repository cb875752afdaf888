#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace krellix {

// Reads a configuration file of white-space separated key/value pairs and
// hands every pair to assign; unknown keys are for assign to ignore.
// Throws "Failed to open file <path>" when the file cannot be opened, and a
// runtime error naming the file and the key when a value is missing or is
// not an integer, rather than keeping half a file.
void readConfigFile(const std::string& path, const std::function<void(const std::string&, std::int32_t)>& assign);

} // namespace krellix
