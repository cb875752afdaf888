#pragma once

#include "krellix/NativeLibrarySettings.h"
#include "league/LeagueMap.h"
#include "league/Shard.h"

#include <cstdint>
#include <optional>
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
    // A tournament game nobody has won after this many turns is a draw.
    static constexpr std::int32_t TOURNAMENT_MAX_TURNS = 5000;
    static constexpr std::int32_t MAX_JOBS = 256;
    static constexpr std::int32_t MAX_GAMES = 1000000;
    static constexpr std::int32_t MAX_DEADLINE_MS = 3600 * 1000;
    // The host's own code and the C++ runtime need some room.
    static constexpr std::int32_t MIN_MEMORY_MIB = 64;
    static constexpr std::int32_t MAX_MEMORY_MIB = 1024 * 1024;
    static constexpr std::int32_t MAX_CPU_SECONDS = 7 * 24 * 3600;

    // One, or several for a tournament; the programs of a league; the
    // results files to merge.
    std::vector<std::string> gameFiles;
    // 0: play until a team wins (a tournament then uses TOURNAMENT_MAX_TURNS).
    std::int32_t maxTurns = 0;
    // Base placement seed; from the clock when not given.
    std::optional<std::uint32_t> seed;
    std::string replayFile;
    // 0: a single game; otherwise games per description in a tournament, or
    // seeds per pairing and map in a league.
    std::int32_t games = 0;
    // 0: one job per core.
    std::int32_t jobs = 0;
    bool json = false;
    // Sandboxed (with these limits) or, with --trust-native, in process.
    krellix::NativeLibrarySettings native;
    // A tournament appends each game to this file as soon as it ends.
    std::string resultsFile;
    // The two teams exchange their programs; a tournament plays every seed both ways.
    bool swapSides = false;
    bool quiet = false;
    bool help = false;
    bool version = false;

    bool league = false;
    bool merge = false;
    // Empty: the league's default maps.
    std::vector<league::LeagueMap> maps;
    std::string configFile;
    std::string reportFile;
    std::optional<league::Shard> shard;

    bool isTournament() const { return games > 0 && !league; }
};

// Arguments without the program name. Throws UsageError.
RunnerOptions parseRunnerArguments(const std::vector<std::string>& arguments);

std::string runnerUsage();

} // namespace runner
