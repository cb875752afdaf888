/*
 * Runs a shell command line with empty input and collects its exit status and output. The output
 * is captured in files whose names come from the running test, and then read back whole.
 */
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace krellix::test {

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

CommandOutcome runShell(const std::string& commandLine)
{
    const std::string prefix = testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string out = prefix + "-out.txt";
    const std::string err = prefix + "-err.txt";
    // The line runs in a subshell so that the redirections cover the whole of it.
    const std::string command = "(" + commandLine + ") >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(command.c_str());
    CommandOutcome outcome;
    // Death by a signal gives -1 instead of an exit status.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readWholeFile(out);
    outcome.err = readWholeFile(err);
    return outcome;
}

} // namespace krellix::test
