#include "ProgressLine.h"
#include "ResultReport.h"
#include "RunnerOptions.h"

#include "krellix/GameSession.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <unistd.h>

namespace {

enum ExitCode { EXIT_PLAYED = 0, EXIT_LOAD_FAILED = 1, EXIT_USAGE = 2, EXIT_RUN_FAILED = 3, EXIT_INTERRUPTED = 130 };

krellix::GameSession* interruptible = nullptr;
volatile std::sig_atomic_t interrupted = 0;

// The first Ctrl-C ends the game at the next turn and still prints the
// result; the handler then reverts, so a second one ends the process.
extern "C" void onInterrupt(int)
{
    interrupted = 1;
    if (interruptible)
        interruptible->requestStop();
}

void installInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    runner::RunnerOptions options;
    try {
        options = runner::parseRunnerArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const runner::UsageError& error) {
        std::cerr << "krellix-run: " << error.what() << "\nTry 'krellix-run --help'.\n";
        return EXIT_USAGE;
    }
    if (options.help) {
        std::cout << runner::runnerUsage();
        return EXIT_PLAYED;
    }

    krellix::GameSession session(0);
    if (options.quiet)
        session.setLog(nullptr);
    try {
        session.load(options.gameFile);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return EXIT_LOAD_FAILED;
    }

    runner::ProgressLine progress(stderr);
    if (!options.quiet && isatty(STDERR_FILENO))
        session.addListener(&progress);

    interruptible = &session;
    installInterruptHandler();
    const krellix::GameResult result = session.playToEnd(options.maxTurns);
    interruptible = nullptr;

    runner::printResult(std::cout, result);
    if (!result.error.empty())
        return EXIT_RUN_FAILED;
    if (interrupted && result.stopped)
        return EXIT_INTERRUPTED;
    return EXIT_PLAYED;
}
