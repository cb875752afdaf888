#pragma once

#include <string>

namespace runner {

// The text as a JSON string literal, quotes included. Bytes that are not
// valid UTF-8 become U+FFFD, so the document stays valid whatever a team is called.
std::string jsonString(const std::string& text);

} // namespace runner
