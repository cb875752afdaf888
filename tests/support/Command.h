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

// Starts a simple command (a program and its arguments, with redirections
// of its own if any) in the background, sends it the signal (such as "INT")
// once the process runs at least the given number of threads, that is once
// it has set up what the signal should reach, and waits for it: at most two
// minutes, after which it is killed. A fixed delay instead loses the signal
// on a slow machine, and a shell starts background commands with SIGINT
// ignored until the program sets its own handler.
CommandOutcome runShellAndSignal(const std::string& command, int threads, const std::string& signal);

// The whole file, or an empty text when it cannot be read.
std::string readFile(const std::string& path);

} // namespace krellix::test
