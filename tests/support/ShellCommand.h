#pragma once

#include <string>

namespace krellix::test {

// What a shell command line did: its exit status (-1 when it did not exit)
// and what it wrote to standard output and standard error.
struct CommandOutcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the command line with standard input from /dev/null. The output goes
// through files named after the running test, so that tests of a suite may
// run side by side.
CommandOutcome runShell(const std::string& commandLine);

// A whole file, or empty when it cannot be read.
std::string readWholeFile(const std::string& path);

} // namespace krellix::test
