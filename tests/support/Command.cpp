/*
 * Runs shell command lines for tests, capturing their exit code and output through per-test files
 * in the test temporary directory. runShellAndSignal builds a longer command line on top of
 * runShell that signals a background program.
 */
#include "support/Command.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace krellix::test {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

CommandOutcome runShell(const std::string& commandLine)
{
    // ctest runs the cases of a suite side by side: the files are the test's own.
    const std::string prefix = testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string out = prefix + "-out.txt";
    const std::string err = prefix + "-err.txt";
    // The subshell makes the redirections apply to the whole line, including pipes and lists.
    const std::string command = "(" + commandLine + ") >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(command.c_str());
    CommandOutcome outcome;
    // A command ended by a signal has no exit status and reports -1.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readFile(out);
    outcome.err = readFile(err);
    return outcome;
}

CommandOutcome runShellAndSignal(const std::string& command, int threads, const std::string& signal)
{
    // timeout is the background job ($guard), and the program is its child. The loop polls up to
    // 1200 times, 0.05 s apart, for that child to have at least `threads` entries in
    // /proc/<pid>/task, then sends the signal and waits. timeout kills the program after 120 s.
    return runShell("timeout -s KILL 120 " + command +
                    " & guard=$!; i=0; while [ $i -lt 1200 ]; do"
                    " pid=$(ps -o pid= --ppid $guard | tr -d ' ');"
                    " [ -n \"$pid\" ] && [ \"$(ls /proc/$pid/task 2>/dev/null | wc -l)\" -ge " +
                    std::to_string(threads) +
                    " ] && break;"
                    " i=$((i + 1)); sleep 0.05; done;"
                    " kill -" +
                    signal + " $pid; wait $guard");
}

} // namespace krellix::test
