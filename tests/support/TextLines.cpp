/*
 * Splits text into lines with getline.
 */
#include "support/TextLines.h"

#include <sstream>

namespace krellix::test {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    // Empty text gives no lines, and a final line break adds no empty line.
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

} // namespace krellix::test
