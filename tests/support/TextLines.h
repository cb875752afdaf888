#pragma once

#include <string>
#include <vector>

namespace krellix::test {

// The lines of a text, without their line breaks.
std::vector<std::string> lines(const std::string& text);

} // namespace krellix::test
