#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace krellix {

// Reads a configuration file: key/value pairs separated by white space, and
// comments as in game descriptions (a word starting with "#" or "%" where a
// key is expected runs to the end of its line). Every key must be one that
// a robot or a base record reads, and every value a decimal integer within
// its key's range; the pairs go to assign in file order.
// Throws "Failed to open file <path>" when the file cannot be opened, and
// otherwise a runtime error naming the key, the value, the line and the file,
// rather than keeping half a file.
void readConfigFile(const std::string& path, const std::function<void(const std::string&, std::int32_t)>& assign);

} // namespace krellix
