#pragma once

#include <string>

namespace krellix::test {

struct CommandOutcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line with an empty standard input and returns its
// exit status (-1 when it did not exit) and what it wrote.
CommandOutcome runShell(const std::string& commandLine);

// The whole file, or an empty text when it cannot be read.
std::string readFile(const std::string& path);

} // namespace krellix::test
