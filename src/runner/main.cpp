/*
 * The krellix-run command: it parses the arguments, then plays one game, a tournament or a league,
 * or merges league results files, and turns the outcome into an exit code. Global pointers let the
 * signal handler stop whatever is being played; each mode sets its pointer before play and clears
 * it after. resultPending tells the exit hook whether play has started and its result is not
 * printed yet. During tournaments and leagues, robot programs' standard output is sent to standard
 * error so that standard output holds only the report.
 */
#include "ProgressBar.h"
#include "ProgressLine.h"
#include "ResultReport.h"
#include "RunnerOptions.h"
#include "TournamentReport.h"

#include "krellix/GameSession.h"
#include "krellix/ProgramCall.h"
#include "krellix/ReplayRecorder.h"
#include "krellix/Team.h"
#include "krellix/Tournament.h"
#include "krellix/Version.h"
#include "league/League.h"
#include "league/LeagueDocument.h"
#include "league/LeagueHtml.h"
#include "league/LeagueMerge.h"
#include "league/LeagueTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

// 130 follows the shell convention of 128 plus the number of SIGINT.
enum ExitCode {
    EXIT_PLAYED = 0,
    EXIT_LOAD_FAILED = 1,
    EXIT_USAGE = 2,
    EXIT_RUN_FAILED = 3,
    EXIT_FORFEITED = 4,
    EXIT_INTERRUPTED = 130
};

// Set while games are played and their result is not printed yet.
std::atomic<bool> resultPending{false};

// A library run in process (--trust-native) may call exit: the process would
// then end with the library's status, 0 perhaps, and without a result. This
// hook, run by exit on the library's thread, names the culprit and turns the
// status into a failure. (_exit and signals bypass it; the sandbox does not.)
extern "C" void refuseEarlyExit()
{
    // Outside of play, a normal exit passes through unchanged.
    if (!resultPending.load())
        return;
    // The team may be null when no program call is in progress, and the message then names no one.
    const krellix::ProgramCall& call = krellix::currentProgramCall();
    std::string message = "krellix-run: ";
    if (call.team)
        message += call.team->describe() + " ended the program in turn " + std::to_string(call.turn);
    else
        message += "the program was ended";
    message += " before the game was over\n";
    // write and _exit are used because exit is already running: calling exit again from an atexit
    // hook is undefined, and _exit skips the remaining hooks and buffers.
    ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
    (void)ignored;
    _exit(EXIT_RUN_FAILED);
}

krellix::GameSession* interruptibleSession = nullptr;
krellix::Tournament* interruptibleTournament = nullptr;
league::League* interruptibleLeague = nullptr;
// volatile sig_atomic_t is the type a signal handler may set.
volatile std::sig_atomic_t interrupted = 0;

// The first Ctrl-C ends the game (or a tournament's or league's games) at the next turn
// and still prints the result; the handler then reverts, so a second one ends
// the process.
extern "C" void onInterrupt(int)
{
    interrupted = 1;
    if (interruptibleSession)
        interruptibleSession->requestStop();
    if (interruptibleTournament)
        interruptibleTournament->requestStop();
    if (interruptibleLeague)
        interruptibleLeague->requestStop();
}

void installInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // SA_RESETHAND restores the default action after the first signal, so a second Ctrl-C or
    // SIGTERM ends the process at once.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int playGame(const runner::RunnerOptions& options)
{
    const std::string& gameFile = options.gameFiles.front();
    krellix::GameSession session(0);
    session.setNativeLibrarySettings(options.native);
    if (options.quiet)
        session.setLog(nullptr);
    if (options.seed)
        session.setPlacementSeed(*options.seed);
    session.setSidesSwapped(options.swapSides);
    // The recorder is declared outside the try block so that it outlives the game, since the
    // session only keeps its pointer as a listener.
    std::unique_ptr<krellix::ReplayRecorder> recorder;
    try {
        // A failure to load the game or to create the replay file is reported the same way, with
        // EXIT_LOAD_FAILED.
        session.load(gameFile);
        if (!options.replayFile.empty()) {
            recorder = std::make_unique<krellix::ReplayRecorder>(
                options.replayFile, krellix::ReplayRecorder::describe(*session.getWorld(), gameFile));
            session.addListener(recorder.get());
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return EXIT_LOAD_FAILED;
    }

    runner::ProgressLine progress(stderr);
    if (!options.quiet && isatty(STDERR_FILENO))
        session.addListener(&progress);

    // The pointer is set before the handler is installed and cleared as soon as play returns, so
    // the handler never sees a session that is not playing.
    interruptibleSession = &session;
    installInterruptHandler();
    resultPending.store(true);
    const krellix::GameResult result = session.playToEnd(options.maxTurns);
    interruptibleSession = nullptr;

    runner::printResult(std::cout, result);
    resultPending.store(false);
    // The exit code checks a run error first, then a stop caused by the signal, then forfeits.
    if (!result.error.empty())
        return EXIT_RUN_FAILED;
    if (interrupted && result.stopped)
        return EXIT_INTERRUPTED;
    if (!result.forfeits.empty())
        return EXIT_FORFEITED;
    return EXIT_PLAYED;
}

// Robot programs print to standard output; during a tournament their lines go
// to standard error, so that standard output holds only the report.
class StandardOutputAside {
public:
    // Both the C++ and the C buffers are flushed before the swap, so text already written still
    // reaches the real standard output. If dup2 fails, the copy is closed and saved stays -1, so
    // the destructor restores nothing.
    StandardOutputAside()
    {
        std::cout.flush();
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        if (saved >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            close(saved);
            saved = -1;
        }
    }
    ~StandardOutputAside()
    {
        if (saved < 0)
            return;
        // Flushing first sends the robots' pending lines to standard error before the descriptor
        // is put back.
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    StandardOutputAside(const StandardOutputAside&) = delete;
    StandardOutputAside& operator=(const StandardOutputAside&) = delete;

    // Where standard output really goes meanwhile.
    int original() const { return saved >= 0 ? saved : STDOUT_FILENO; }

private:
    // -1 while nothing is redirected.
    int saved = -1;
};

// Plays games with a progress bar on a terminal and robot programs' output
// sent to standard error; play takes the progress callback.
template <typename Play> auto playWithProgress(const runner::RunnerOptions& options, Play play)
{
    runner::ProgressBar bar(stderr);
    const bool showProgress = !options.quiet && isatty(STDERR_FILENO);
    installInterruptHandler();
    // Output is redirected only for the call to play; the bar is cleared before the redirection
    // ends at return.
    StandardOutputAside aside;
    auto played = play([&](int done, int total) {
        if (showProgress)
            bar.show(done, total);
    });
    bar.clear();
    return played;
}

int jobsFor(const runner::RunnerOptions& options)
{
    if (options.jobs > 0)
        return options.jobs;
    // hardware_concurrency may report 0, so the count is kept between 1 and MAX_JOBS: 0 gives 1,
    // and 512 gives 256.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                      static_cast<int>(runner::RunnerOptions::MAX_JOBS));
}

std::uint32_t firstSeedFor(const runner::RunnerOptions& options)
{
    // The clock's seconds, cut to 32 bits, when no seed was given.
    return options.seed ? *options.seed : static_cast<std::uint32_t>(std::time(nullptr));
}

std::int32_t turnLimitFor(const runner::RunnerOptions& options)
{
    // 0 means no limit was given, and the tournament and league limit of 5000 applies.
    return options.maxTurns > 0 ? options.maxTurns : runner::RunnerOptions::TOURNAMENT_MAX_TURNS;
}

void writeLine(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    // write may write only part of the text, so this loops over the rest; on an error or a zero
    // count it gives up without reporting it.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

int playTournament(const runner::RunnerOptions& options)
{
    krellix::TournamentSettings settings;
    settings.gameFiles = options.gameFiles;
    settings.gamesPerFile = options.games;
    settings.firstSeed = firstSeedFor(options);
    settings.maxTurns = turnLimitFor(options);
    settings.jobs = jobsFor(options);
    settings.native = options.native;

    int results = -1;
    if (!options.resultsFile.empty()) {
        // O_APPEND keeps the lines of earlier runs, and O_CLOEXEC keeps the descriptor from being
        // inherited across exec.
        results = open(options.resultsFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (results < 0) {
            std::cerr << "Failed to create results file " << options.resultsFile << std::endl;
            return EXIT_LOAD_FAILED;
        }
    }
    settings.swapSides = options.swapSides;

    krellix::Tournament tournament(settings);
    runner::TournamentReport report;
    report.settings = settings;

    interruptibleTournament = &tournament;
    runner::ProgressBar bar(stderr);
    const bool showProgress = !options.quiet && isatty(STDERR_FILENO);
    installInterruptHandler();
    // The text report starts at once and lists every game the moment it
    // ends, so that a runner killed in the middle has shown what it played.
    if (!options.json) {
        runner::printTournamentHeader(std::cout, report);
        std::cout.flush();
    }
    resultPending.store(true);
    {
        // The redirection ends with this block, before the tables are printed to the real standard
        // output. Meanwhile each game's line is written to the original descriptor, bypassing the
        // redirection.
        StandardOutputAside aside;
        const int reportOutput = aside.original();
        report.games = tournament.run(
            [&](int done, int total) {
                if (showProgress)
                    bar.show(done, total);
            },
            [&](const krellix::TournamentGame& game) {
                if (results >= 0) {
                    writeLine(results, runner::endedGameJson(game, settings.swapSides));
                    // Each line is forced to disk as soon as it is written, so that a crash keeps
                    // every game already ended.
                    fdatasync(results);
                }
                if (!options.json) {
                    // The bar is cleared first so that the line does not run into it on the
                    // terminal.
                    if (showProgress)
                        bar.clear();
                    writeLine(reportOutput, runner::describeEndedGame(game, settings.swapSides));
                }
            });
        bar.clear();
    }
    interruptibleTournament = nullptr;
    // Taken from the tournament's own stop flag rather than from the global interrupted.
    report.interrupted = tournament.isStopRequested();
    if (results >= 0)
        close(results);

    if (options.json)
        runner::printTournamentJson(std::cout, report);
    else
        runner::printTournamentTables(std::cout, report);
    resultPending.store(false);

    // Interruption wins over load failures, which win over run failures, which win over forfeits.
    if (report.interrupted)
        return EXIT_INTERRUPTED;
    const auto any = [&](krellix::TournamentGame::Outcome outcome) {
        return std::any_of(report.games.begin(), report.games.end(),
                           [&](const krellix::TournamentGame& game) { return game.outcome == outcome; });
    };
    if (any(krellix::TournamentGame::Outcome::LoadFailed))
        return EXIT_LOAD_FAILED;
    if (any(krellix::TournamentGame::Outcome::Failed))
        return EXIT_RUN_FAILED;
    const bool forfeits =
        std::any_of(report.games.begin(), report.games.end(),
                    [](const krellix::TournamentGame& game) { return !game.result.forfeits.empty(); });
    return forfeits ? EXIT_FORFEITED : EXIT_PLAYED;
}

// The table or the JSON document on standard output, and the HTML report.
// False when the report cannot be written.
bool showLeague(const runner::RunnerOptions& options, const league::LeagueResults& results)
{
    if (options.json)
        league::LeagueDocument::write(std::cout, results);
    else
        league::printLeagueTable(std::cout, results);
    if (options.reportFile.empty())
        return true;
    // The HTML is written only when the file opened; closing and then checking the stream catches
    // both a failed open and a failed write.
    std::ofstream report(options.reportFile, std::ios::binary | std::ios::trunc);
    if (report)
        league::writeLeagueHtml(report, results);
    report.close();
    if (!report) {
        std::cerr << "Failed to write the report " << options.reportFile << std::endl;
        return false;
    }
    return true;
}

int playLeague(const runner::RunnerOptions& options)
{
    league::LeagueDefinition requested;
    requested.programs = options.gameFiles;
    requested.maps = options.maps.empty() ? league::LeagueMap::defaults() : options.maps;
    requested.configFile = options.configFile;
    requested.seedsPerPairing = static_cast<std::uint32_t>(options.games);
    requested.firstSeed = firstSeedFor(options);
    requested.maxTurns = turnLimitFor(options);

    // Set before preparation, because libraries loaded in process there may already call exit. It
    // is reset on failure so that the error exits normally.
    resultPending.store(true);
    league::LeagueDefinition definition;
    try {
        // Libraries may print when they are loaded.
        StandardOutputAside aside;
        definition = league::League::prepare(requested, options.native);
    } catch (const std::exception& error) {
        resultPending.store(false);
        std::cerr << error.what() << std::endl;
        return EXIT_LOAD_FAILED;
    }
    // Programs that could not be prepared are named on standard error, and the league goes on
    // without them.
    for (const league::ExcludedProgram& excluded : definition.excluded)
        std::cerr << "Left out " << excluded.program << ": " << excluded.error << std::endl;

    league::League played(definition, options.shard, jobsFor(options), options.native);
    interruptibleLeague = &played;
    const league::LeagueResults results =
        playWithProgress(options, [&](const auto& progress) { return played.run(progress); });
    interruptibleLeague = nullptr;

    const bool shown = showLeague(options, results);
    resultPending.store(false);
    // A report that could not be written gives EXIT_LOAD_FAILED even after a complete league.
    if (!shown)
        return EXIT_LOAD_FAILED;
    return results.interrupted ? EXIT_INTERRUPTED : EXIT_PLAYED;
}

int mergeLeague(const runner::RunnerOptions& options)
{
    league::LeagueResults merged;
    // Any unreadable file or failed merge aborts the whole merge; no program runs, so
    // resultPending is never set.
    try {
        std::vector<league::NamedResults> parts;
        for (const std::string& file : options.gameFiles)
            parts.push_back(league::NamedResults{file, league::LeagueDocument::readFile(file)});
        merged = league::mergeShards(parts);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return EXIT_LOAD_FAILED;
    }
    return showLeague(options, merged) ? EXIT_PLAYED : EXIT_LOAD_FAILED;
}

} // namespace

int main(int argc, char** argv)
{
    runner::RunnerOptions options;
    try {
        // The program name is left out, as parseRunnerArguments expects.
        options = runner::parseRunnerArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const runner::UsageError& error) {
        std::cerr << "krellix-run: " << error.what() << "\nTry 'krellix-run --help'.\n";
        return EXIT_USAGE;
    }
    if (options.help) {
        std::cout << runner::runnerUsage();
        return EXIT_PLAYED;
    }
    if (options.version) {
        std::cout << "krellix-run " << krellix::KRELLIX_VERSION << "\n";
        return EXIT_PLAYED;
    }
    // Registered only after help and version, which return before anything is played. A league is
    // checked before a merge, so with both flags set the league is played.
    std::atexit(refuseEarlyExit);
    if (options.league)
        return playLeague(options);
    if (options.merge)
        return mergeLeague(options);
    return options.isTournament() ? playTournament(options) : playGame(options);
}
