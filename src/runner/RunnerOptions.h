#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace runner {

// Bad command line: the message says what was wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RunnerOptions {
    std::string gameFile;
    // 0: play until a team wins.
    std::int32_t maxTurns = 0;
    bool quiet = false;
    bool help = false;
};

// Arguments without the program name. Throws UsageError.
RunnerOptions parseRunnerArguments(const std::vector<std::string>& arguments);

std::string runnerUsage();

} // namespace runner
