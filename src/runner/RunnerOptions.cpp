#include "RunnerOptions.h"

#include <functional>
#include <limits>

namespace runner {

namespace {

std::int32_t parsePositive(const std::string& option, const std::string& text)
{
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            throw UsageError(option + " needs a positive whole number, not '" + text + "'");
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            throw UsageError(option + " is too large: " + text);
    }
    if (text.empty() || value == 0)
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
            if (!options.gameFile.empty())
                throw UsageError("only one game file can be played, got '" + options.gameFile + "' and '" + argument +
                                 "'");
            options.gameFile = argument;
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
    if (!options.help && options.gameFile.empty())
        throw UsageError("no game file given");
    return options;
}

std::string runnerUsage()
{
    return "Usage: krellix-run GAME_FILE [--max-turns N] [--quiet]\n"
           "\n"
           "Loads a Krellix game description, plays it to the end in the terminal and\n"
           "prints the winner, the number of turns and every team's robots and bases.\n"
           "\n"
           "  --max-turns N  stop after N turns if no team has won by then\n"
           "  --quiet        print only the result: no loading lines, no progress\n"
           "  -h, --help     show this text\n"
           "\n"
           "Paths in the game description (configuration files, robot scripts and\n"
           "libraries) are used as written: relative paths are resolved against the\n"
           "current working directory, not against the description's own directory.\n"
           "\n"
           "Exit status: 0 when the game was played (won, or ended by --max-turns),\n"
           "1 when the game cannot be loaded, 2 for a bad command line, 3 when the\n"
           "game stopped on an error, 130 when interrupted.\n";
}

} // namespace runner
