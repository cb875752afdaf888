/*
 * Turns the runner's command line into a RunnerOptions and checks that the options fit together;
 * runnerUsage gives the help text. parseRunnerArguments reads the arguments once. It looks up each
 * option by name in a fixed table whose actions parse and store the value, and sends every other
 * argument to gameFiles. Only when all are read does it check combinations, in order: help or
 * version ends the checks, then the merge rules, the league rules, and finally the single-game or
 * tournament rules. Each rejection is a UsageError whose message names the option.
 */
#include "RunnerOptions.h"

#include "league/LeagueDefinition.h"

#include <functional>
#include <limits>

namespace runner {

namespace {

// Accepts decimal digits only: no sign, space or '+'. Leading zeros pass, so "0064" gives 64. The
// limit is checked after every digit, so value never exceeds largest before the next multiply by
// ten and cannot overflow 64 bits. Example with largest 64 and "100": 1, then 10, then 100 > 64
// throws "too large".
std::uint64_t parseNumber(const std::string& option, const std::string& text, const char* kind, std::uint64_t largest)
{
    // An empty value gets its own message so the quotes in it show as empty.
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
    // Zero passes parseNumber and is refused just below. The cast back to int32 keeps the value
    // because parseNumber held it at most largest.
    const std::uint64_t value = parseNumber(option, text, "positive whole number", static_cast<std::uint64_t>(largest));
    if (value == 0)
        throw UsageError(option + " needs a positive whole number, not '" + text + "'");
    return static_cast<std::int32_t>(value);
}

// One option's spelling, whether it takes a value (after '=' or as the next argument), and the
// action that stores it. Flags receive an empty value.
struct OptionSpec {
    const char* name;
    bool takesValue;
    std::function<void(RunnerOptions&, const std::string&)> apply;
};

const std::vector<OptionSpec>& optionTable()
{
    // Built on the first call and kept for the process. An option given twice is simply applied
    // again: the last --seed wins, while --maps appends. "-h" and "--help" set the same flag.
    static const std::vector<OptionSpec> table = {
        {"--help", false, [](RunnerOptions& o, const std::string&) { o.help = true; }},
        {"-h", false, [](RunnerOptions& o, const std::string&) { o.help = true; }},
        {"--version", false, [](RunnerOptions& o, const std::string&) { o.version = true; }},
        {"--quiet", false, [](RunnerOptions& o, const std::string&) { o.quiet = true; }},
        {"--max-turns", true,
         [](RunnerOptions& o, const std::string& value) { o.maxTurns = parsePositive("--max-turns", value); }},
        {"--seed", true,
         [](RunnerOptions& o, const std::string& value) {
             // Unlike the counts, the seed may be 0 and uses the full 32-bit range, so the cast
             // keeps the value. It is stored so that has_value tells "given" apart from 0.
             o.seed = static_cast<std::uint32_t>(parseNumber("--seed", value, "whole number from 0 to 4294967295",
                                                             std::numeric_limits<std::uint32_t>::max()));
         }},
        {"--replay", true,
         [](RunnerOptions& o, const std::string& value) {
             // Without this check an empty name would be stored, and the checks below read an
             // empty replayFile as "not given".
             if (value.empty())
                 throw UsageError("--replay needs a file name");
             o.replayFile = value;
         }},
        {"--games", true,
         [](RunnerOptions& o, const std::string& value) {
             // The counts stay 0 unless given, and the checks below read 0 as "not given". This
             // parser can never store 0 explicitly.
             o.games = parsePositive("--games", value, RunnerOptions::MAX_GAMES);
         }},
        {"--jobs", true,
         [](RunnerOptions& o, const std::string& value) {
             o.jobs = parsePositive("--jobs", value, RunnerOptions::MAX_JOBS);
         }},
        {"--json", false, [](RunnerOptions& o, const std::string&) { o.json = true; }},
        {"--swap-sides", false, [](RunnerOptions& o, const std::string&) { o.swapSides = true; }},
        {"--league", false, [](RunnerOptions& o, const std::string&) { o.league = true; }},
        {"--merge", false, [](RunnerOptions& o, const std::string&) { o.merge = true; }},
        {"--maps", true,
         [](RunnerOptions& o, const std::string& value) {
             try {
                 // One value may name several maps, and repeating the option adds more. parseList
                 // reports a bad list as std::invalid_argument, which is rethrown as a UsageError
                 // carrying the option name.
                 for (league::LeagueMap& map : league::LeagueMap::parseList(value))
                     o.maps.push_back(std::move(map));
             } catch (const std::invalid_argument& error) {
                 throw UsageError(std::string("--maps: ") + error.what());
             }
         }},
        {"--config", true,
         [](RunnerOptions& o, const std::string& value) {
             if (value.empty())
                 throw UsageError("--config needs a file name");
             o.configFile = value;
         }},
        {"--report", true,
         [](RunnerOptions& o, const std::string& value) {
             if (value.empty())
                 throw UsageError("--report needs a file name");
             o.reportFile = value;
         }},
        {"--shard", true,
         [](RunnerOptions& o, const std::string& value) {
             try {
                 // A malformed slice is rethrown as a UsageError, like --maps. The stored optional
                 // lets the checks below see whether --shard was given.
                 o.shard = league::Shard::parse(value);
             } catch (const std::invalid_argument& error) {
                 throw UsageError(std::string("--shard: ") + error.what());
             }
         }},
        {"--results", true,
         [](RunnerOptions& o, const std::string& value) {
             if (value.empty())
                 throw UsageError("--results needs a file name");
             o.resultsFile = value;
         }},
        {"--trust-native", false, [](RunnerOptions& o, const std::string&) { o.native.inProcess = true; }},
        {"--native-deadline", true,
         [](RunnerOptions& o, const std::string& value) {
             // Limited to 1 to MAX_DEADLINE_MS.
             o.native.turnDeadlineMs = parsePositive("--native-deadline", value, RunnerOptions::MAX_DEADLINE_MS);
         }},
        {"--native-memory", true,
         [](RunnerOptions& o, const std::string& value) {
             o.native.memoryMiB = parsePositive("--native-memory", value, RunnerOptions::MAX_MEMORY_MIB);
             // The value must lie between MIN_MEMORY_MIB and MAX_MEMORY_MIB inclusive. The maximum
             // is checked by parsePositive and the minimum here. If this check throws, the whole
             // parse is abandoned, so the stored value is never used.
             if (o.native.memoryMiB < RunnerOptions::MIN_MEMORY_MIB)
                 throw UsageError("--native-memory needs at least " + std::to_string(RunnerOptions::MIN_MEMORY_MIB) +
                                  " (MiB), not '" + value + "'");
         }},
        {"--native-cpu", true,
         [](RunnerOptions& o, const std::string& value) {
             // Limited to 1 to MAX_CPU_SECONDS.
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
        // The first "--" ends options. Every later argument is a game file even if it starts with
        // '-', including a second "--".
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // An empty argument and a lone "-" count as file names, not options.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            options.gameFiles.push_back(argument);
            continue;
        }
        // Both "--seed=5" and "--seed 5" work. Without '=', find gives npos and name is the whole
        // argument. Only the first '=' splits, so a value may itself contain '='.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionSpec* spec = nullptr;
        // Names must match exactly, with no abbreviations. Names in the table are unique, so at
        // most one entry matches.
        for (const OptionSpec& candidate : optionTable())
            if (name == candidate.name)
                spec = &candidate;
        if (!spec)
            throw UsageError("unknown option '" + name + "'");
        std::string value;
        // The next argument is taken whatever it looks like, so "--replay --quiet" records to a
        // file named "--quiet". Only a missing argument at the end is an error.
        if (spec->takesValue) {
            if (equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                throw UsageError(name + " needs a value");
        } else if (equals != std::string::npos) {
            // A value given to a flag, such as "--quiet=1", is refused rather than ignored.
            throw UsageError(name + " takes no value");
        }
        // The action may itself throw a UsageError for a bad value.
        spec->apply(options, value);
    }
    // Help and version skip all consistency checks, so "--help --league --merge" still shows the
    // help.
    if (options.help || options.version)
        return options;
    if (options.league && options.merge)
        throw UsageError("--league plays a league and --merge combines results: give one of them");
    // Throws when an option is given without the mode it needs.
    const auto refuse = [](bool given, const char* option, const char* needs) {
        if (given)
            throw UsageError(std::string(option) + " needs " + needs);
    };
    // Outside a league, the league-only options are refused. --report is the exception, since
    // --merge also writes a report.
    if (!options.league) {
        refuse(!options.maps.empty(), "--maps", "--league");
        refuse(!options.configFile.empty(), "--config", "--league");
        refuse(options.shard.has_value(), "--shard", "--league");
        refuse(!options.reportFile.empty() && !options.merge, "--report", "--league or --merge");
    }
    if (options.merge) {
        // Merge only reads results, so every playing option is refused. Counts above 0 and a
        // present seed mean the option was given.
        const auto playsOnly = [](bool given, const char* option) {
            if (given)
                throw UsageError(std::string(option) + " is for playing; --merge only combines results");
        };
        playsOnly(options.games > 0, "--games");
        playsOnly(options.jobs > 0, "--jobs");
        playsOnly(options.seed.has_value(), "--seed");
        playsOnly(options.maxTurns > 0, "--max-turns");
        playsOnly(!options.replayFile.empty(), "--replay");
        playsOnly(options.swapSides, "--swap-sides");
        // In merge mode the positional arguments are the shards' results files.
        if (options.gameFiles.empty())
            throw UsageError("--merge needs the results files of a league's shards");
        // Returning here keeps the league and game rules below from applying to a merge.
        return options;
    }
    if (options.league) {
        if (!options.replayFile.empty())
            throw UsageError("--replay records a single game and cannot be used with --league");
        if (options.swapSides)
            throw UsageError("--swap-sides is for games and tournaments; a league plays every seed from both sides");
        // Every shard must compute the same seeds, so none may take its seed from the clock.
        if (options.shard && !options.seed)
            throw UsageError("--shard needs --seed, so that every shard plays the same league");
        if (options.gameFiles.size() < 2)
            throw UsageError("a league needs at least two programs");
        // A league defaults to one seed per pairing and map.
        if (options.games == 0)
            options.games = 1;
        // This definition exists only to size the league. It uses the default maps when none were
        // given.
        league::LeagueDefinition requested;
        requested.programs = options.gameFiles;
        requested.maps = options.maps.empty() ? league::LeagueMap::defaults() : options.maps;
        requested.seedsPerPairing = static_cast<std::uint32_t>(options.games);
        // checkSize returns an empty string when the league's size is acceptable, otherwise the
        // message to show.
        const std::string tooLarge = requested.checkSize();
        if (!tooLarge.empty())
            throw UsageError(tooLarge);
        const std::uint64_t total = requested.getGameCount();
        // With --shard only the slice's games count against MAX_GAMES, so a league too large for
        // one run can be split across runs.
        const std::uint64_t played = options.shard ? options.shard->gameCount(total) : total;
        if (played > static_cast<std::uint64_t>(RunnerOptions::MAX_GAMES))
            throw UsageError("too many games: " + std::to_string(played) + " (at most " +
                             std::to_string(RunnerOptions::MAX_GAMES) + " in one run; split the league with --shard)");
        return options;
    }
    // From here on the command plays one game or a tournament, and gameFiles are game
    // descriptions.
    if (options.gameFiles.empty())
        throw UsageError("no game file given");
    if (options.isTournament()) {
        if (!options.replayFile.empty())
            throw UsageError("--replay records a single game and cannot be used with --games");
        // Each description plays games times, twice over with --swap-sides. The product is taken
        // in 64 bits so it cannot overflow before the comparison. Example: --games 10, three files
        // and --swap-sides give 10 * 3 * 2 = 60 games.
        const std::uint64_t total =
            static_cast<std::uint64_t>(options.games) * options.gameFiles.size() * (options.swapSides ? 2 : 1);
        if (total > static_cast<std::uint64_t>(RunnerOptions::MAX_GAMES))
            throw UsageError("too many games: " + std::to_string(total) + " (at most " +
                             std::to_string(RunnerOptions::MAX_GAMES) + ")");
    } else {
        // Outside a tournament only one description may be given. The message quotes the first
        // two.
        if (options.gameFiles.size() > 1)
            throw UsageError("only one game file can be played without --games, got '" + options.gameFiles[0] +
                             "' and '" + options.gameFiles[1] + "'");
        // --jobs, --json and --results only apply to several games, so a single game refuses them.
        if (options.jobs > 0)
            throw UsageError("--jobs needs --games");
        if (options.json)
            throw UsageError("--json needs --games");
        if (!options.resultsFile.empty())
            throw UsageError("--results needs --games");
    }
    return options;
}

// The help text is rebuilt at each call because it splices in the default constants: turn limit,
// native deadline, memory, CPU time and default maps.
std::string runnerUsage()
{
    using krellix::NativeLibrarySettings;
    // The adjacent literals are joined at compile time. The '+' operators work because each one
    // has a std::string from std::to_string or std::string on one side.
    return "Usage: krellix-run GAME_FILE [--max-turns N] [--seed S] [--replay FILE] [--quiet] [NATIVE OPTIONS]\n"
           "       krellix-run --games N [--jobs J] [--seed S] [--max-turns T] [--json] [--results FILE] [--quiet]\n"
           "                   [NATIVE OPTIONS] GAME_FILE...\n"
           "       krellix-run --league [--games N] [--jobs J] [--seed S] [--max-turns T] [--config FILE]\n"
           "                   [--maps MAP,...] [--shard I/N] [--json] [--report FILE.html] [--quiet]\n"
           "                   [NATIVE OPTIONS] PROGRAM...\n"
           "       krellix-run --merge [--json] [--report FILE.html] RESULTS.json...\n"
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
           "  --swap-sides   the two teams of the description exchange their programs\n"
           "  --quiet        print only the result: no loading lines, no progress\n"
           "  -h, --help     show this text\n"
           "  --version      show the version\n"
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
           "  --swap-sides   play every seed twice, the second time with the two teams'\n"
           "                 programs exchanged, and count the wins per program too\n"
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
           "League: --league plays a round robin of the PROGRAMs (anything a team line\n"
           "accepts: bot, smartbot, a script, a native library): every pair meets on\n"
           "every map with N seeds (S, S+1, ...), each seed from both sides. It prints\n"
           "a ranking by rating (Bradley-Terry on the Elo scale, 0 is the league's\n"
           "average) with 95% intervals, the head-to-head scores and the results per\n"
           "map. A program that fails to load is reported and left out.\n"
           "\n"
           "  --games N        seeds per pairing and map (default 1): 2N games each\n"
           "  --jobs J         games played at the same time (default: one per core)\n"
           "  --maps MAP,...   the maps (default " +
           std::string(league::LeagueMap::DEFAULT_MAPS) +
           "): a size\n"
           "                   WIDTHxHEIGHT[:TEAM_BASES[:NEUTRAL_BASES]] (2 team bases\n"
           "                   and no neutral one unless given), or a drawn map file;\n"
           "                   separate maps with commas or repeat the option\n"
           "  --config FILE    robot and base strengths of every game (default: built in)\n"
           "  --max-turns T    a game nobody has won after T turns is a draw (default " +
           std::to_string(RunnerOptions::TOURNAMENT_MAX_TURNS) +
           ")\n"
           "  --shard I/N      play only slice I of N (I from 0 to N-1); needs --seed\n"
           "  --json           print every game and the ratings as one JSON document\n"
           "  --report FILE    also write the results as one self-contained HTML page\n"
           "\n"
           "Merge: --merge reads the --json results of all shards of one league and\n"
           "prints (or writes) exactly what one run of the whole league would have;\n"
           "a missing, repeated, interrupted or foreign shard is an error.\n"
           "\n"
           "A relative path in a game description (a configuration file, a robot\n"
           "script or library) is looked up in the current working directory first,\n"
           "then in the description's own folder, and nowhere else.\n"
           "\n"
           "Exit status: 0 when the game was played (won, or ended by --max-turns)\n"
           "and no team forfeited, 1 when a game cannot be loaded or a file cannot be\n"
           "created, 2 for a bad command line, 3 when a game stopped on an error (or a\n"
           "library run with --trust-native ended the program), 4 when the games were\n"
           "played but a team forfeited, 130 when interrupted. Status 0 always follows\n"
           "a complete result.\n"
           "A league exits with 0 when its games were played, whatever their outcome\n"
           "(games that failed are listed with their cause), and with 1 when its\n"
           "configuration or a map cannot be used, fewer than two programs load, the\n"
           "report cannot be written or, for --merge, the results do not fit together.\n";
}

} // namespace runner
