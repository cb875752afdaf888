#include "RunnerOptions.h"

#include <functional>
#include <limits>

namespace runner {

namespace {

std::uint64_t parseNumber(const std::string& option, const std::string& text, const char* kind, std::uint64_t largest)
{
    if (text.empty())
        throw UsageError(option + " needs a " + kind + ", not ''");
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            throw UsageError(option + " needs a " + kind + ", not '" + text + "'");
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > largest)
            throw UsageError(option + " is too large: " + text);
    }
    return value;
}

std::int32_t parsePositive(const std::string& option, const std::string& text,
                           std::int32_t largest = std::numeric_limits<std::int32_t>::max())
{
    const std::uint64_t value = parseNumber(option, text, "positive whole number", static_cast<std::uint64_t>(largest));
    if (value == 0)
        throw UsageError(option + " needs a positive whole number, not '" + text + "'");
    return static_cast<std::int32_t>(value);
}

struct OptionSpec {
    const char* name;
    bool takesValue;
    std::function<void(RunnerOptions&, const std::string&)> apply;
};

const std::vector<OptionSpec>& optionTable()
{
    static const std::vector<OptionSpec> table = {
        {"--help", false, [](RunnerOptions& o, const std::string&) { o.help = true; }},
        {"-h", false, [](RunnerOptions& o, const std::string&) { o.help = true; }},
        {"--quiet", false, [](RunnerOptions& o, const std::string&) { o.quiet = true; }},
        {"--max-turns", true,
         [](RunnerOptions& o, const std::string& value) { o.maxTurns = parsePositive("--max-turns", value); }},
        {"--seed", true,
         [](RunnerOptions& o, const std::string& value) {
             o.seed = static_cast<std::uint32_t>(parseNumber("--seed", value, "whole number from 0 to 4294967295",
                                                             std::numeric_limits<std::uint32_t>::max()));
         }},
        {"--replay", true,
         [](RunnerOptions& o, const std::string& value) {
             if (value.empty())
                 throw UsageError("--replay needs a file name");
             o.replayFile = value;
         }},
        {"--games", true,
         [](RunnerOptions& o, const std::string& value) {
             o.games = parsePositive("--games", value, RunnerOptions::MAX_GAMES);
         }},
        {"--jobs", true,
         [](RunnerOptions& o, const std::string& value) {
             o.jobs = parsePositive("--jobs", value, RunnerOptions::MAX_JOBS);
         }},
        {"--json", false, [](RunnerOptions& o, const std::string&) { o.json = true; }},
        {"--results", true,
         [](RunnerOptions& o, const std::string& value) {
             if (value.empty())
                 throw UsageError("--results needs a file name");
             o.resultsFile = value;
         }},
        {"--trust-native", false, [](RunnerOptions& o, const std::string&) { o.native.inProcess = true; }},
        {"--native-deadline", true,
         [](RunnerOptions& o, const std::string& value) {
             o.native.turnDeadlineMs = parsePositive("--native-deadline", value, RunnerOptions::MAX_DEADLINE_MS);
         }},
        {"--native-memory", true,
         [](RunnerOptions& o, const std::string& value) {
             o.native.memoryMiB = parsePositive("--native-memory", value, RunnerOptions::MAX_MEMORY_MIB);
             if (o.native.memoryMiB < RunnerOptions::MIN_MEMORY_MIB)
                 throw UsageError("--native-memory needs at least " + std::to_string(RunnerOptions::MIN_MEMORY_MIB) +
                                  " (MiB), not '" + value + "'");
         }},
        {"--native-cpu", true,
         [](RunnerOptions& o, const std::string& value) {
             o.native.cpuSeconds = parsePositive("--native-cpu", value, RunnerOptions::MAX_CPU_SECONDS);
         }},
    };
    return table;
}

} // namespace

RunnerOptions parseRunnerArguments(const std::vector<std::string>& arguments)
{
    RunnerOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            options.gameFiles.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : optionTable())
            if (name == candidate.name)
                spec = &candidate;
        if (!spec)
            throw UsageError("unknown option '" + name + "'");
        std::string value;
        if (spec->takesValue) {
            if (equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                throw UsageError(name + " needs a value");
        } else if (equals != std::string::npos) {
            throw UsageError(name + " takes no value");
        }
        spec->apply(options, value);
    }
    if (options.help)
        return options;
    if (options.gameFiles.empty())
        throw UsageError("no game file given");
    if (options.isTournament()) {
        if (!options.replayFile.empty())
            throw UsageError("--replay records a single game and cannot be used with --games");
        const std::uint64_t total = static_cast<std::uint64_t>(options.games) * options.gameFiles.size();
        if (total > static_cast<std::uint64_t>(RunnerOptions::MAX_GAMES))
            throw UsageError("too many games: " + std::to_string(total) + " (at most " +
                             std::to_string(RunnerOptions::MAX_GAMES) + ")");
    } else {
        if (options.gameFiles.size() > 1)
            throw UsageError("only one game file can be played without --games, got '" + options.gameFiles[0] +
                             "' and '" + options.gameFiles[1] + "'");
        if (options.jobs > 0)
            throw UsageError("--jobs needs --games");
        if (options.json)
            throw UsageError("--json needs --games");
        if (!options.resultsFile.empty())
            throw UsageError("--results needs --games");
    }
    return options;
}

std::string runnerUsage()
{
    using krellix::NativeLibrarySettings;
    return "Usage: krellix-run GAME_FILE [--max-turns N] [--seed S] [--replay FILE] [--quiet] [NATIVE OPTIONS]\n"
           "       krellix-run --games N [--jobs J] [--seed S] [--max-turns T] [--json] [--results FILE] [--quiet]\n"
           "                   [NATIVE OPTIONS] GAME_FILE...\n"
           "\n"
           "Loads a Krellix game description, plays it to the end in the terminal and\n"
           "prints the winner, the number of turns, every team's robots and bases, and\n"
           "the seed that placed the bases.\n"
           "\n"
           "  --max-turns N  stop after N turns if no team has won by then\n"
           "  --seed S       place the bases with seed S (0 to 4294967295) instead of\n"
           "                 the clock: the same seed, description and robot programs\n"
           "                 play the same game again\n"
           "  --replay FILE  record the game in a replay file as it is played\n"
           "  --quiet        print only the result: no loading lines, no progress\n"
           "  -h, --help     show this text\n"
           "\n"
           "Tournament: --games N plays N games of every GAME_FILE, with the seeds S,\n"
           "S+1, ... (S from the clock when --seed is not given), and prints per\n"
           "description the wins of every team, the draws (no winner within the turn\n"
           "limit), the average number of turns and every game's seed and outcome.\n"
           "\n"
           "  --games N      games per description\n"
           "  --jobs J       games played at the same time (default: one per core)\n"
           "  --max-turns T  a game nobody has won after T turns is a draw (default " +
           std::to_string(RunnerOptions::TOURNAMENT_MAX_TURNS) +
           ")\n"
           "  --json         print the result as one JSON document\n"
           "  --results FILE append every game to FILE (one JSON object a line) the\n"
           "                 moment it ends, so that finished games are kept whatever\n"
           "                 happens to the runner; the text report also lists each\n"
           "                 game as it ends\n"
           "\n"
           "Native robot libraries run in a sandbox: each team's library in a process\n"
           "of its own (krellix-robothost, beside krellix-run) that may compute and\n"
           "answer for its robots but not open files, connect, or start programs. A\n"
           "library that crashes, exits, breaks those rules, runs out of memory or CPU\n"
           "time, misses a turn's deadline or throws makes its team forfeit: its robots\n"
           "stand idle and the game goes on.\n"
           "\n"
           "  --native-deadline MS  time a team's library has per turn, for all its\n"
           "                        robots (default " +
           std::to_string(NativeLibrarySettings::DEFAULT_TURN_DEADLINE_MS) +
           ")\n"
           "  --native-memory MIB   address space of a library's process (default " +
           std::to_string(NativeLibrarySettings::DEFAULT_MEMORY_MIB) +
           ")\n"
           "  --native-cpu SECONDS  CPU time a library's process may use in a game\n"
           "                        (default " +
           std::to_string(NativeLibrarySettings::DEFAULT_CPU_SECONDS) +
           ")\n"
           "  --trust-native        run native libraries inside krellix-run instead:\n"
           "                        faster, but UNSAFE for libraries you did not write\n"
           "                        (a library then has all your rights, and its crash\n"
           "                        ends the program)\n"
           "\n"
           "Paths in the game description (configuration files, robot scripts and\n"
           "libraries) are used as written: relative paths are resolved against the\n"
           "current working directory, not against the description's own directory.\n"
           "\n"
           "Exit status: 0 when the game was played (won, or ended by --max-turns)\n"
           "and no team forfeited, 1 when a game cannot be loaded or a file cannot be\n"
           "created, 2 for a bad command line, 3 when a game stopped on an error (or a\n"
           "library run with --trust-native ended the program), 4 when the games were\n"
           "played but a team forfeited, 130 when interrupted. Status 0 always follows\n"
           "a complete result.\n";
}

} // namespace runner
