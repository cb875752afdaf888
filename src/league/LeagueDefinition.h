#pragma once

#include "league/LeagueMap.h"
#include "league/LeagueSchedule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace league {

struct ExcludedProgram {
    std::string program;
    // Why it could not be loaded.
    std::string error;

    bool operator==(const ExcludedProgram& other) const { return program == other.program && error == other.error; }
};

// Everything a league's games follow from. Two runs of the same definition
// play the same games, so a league can be split and its parts played anywhere.
struct LeagueDefinition {
    static constexpr std::int32_t DEFAULT_MAX_TURNS = 5000;
    // The ratings fit takes time cubic in the number of programs (about 6 s
    // for 1000), and merging holds every game in memory.
    static constexpr std::size_t MAX_PROGRAMS = 1000;
    static constexpr std::uint64_t MAX_GAMES = 100000000;

    // Program strings as a game description's team line takes them, in the
    // order given; only those that load.
    std::vector<std::string> programs;
    std::vector<ExcludedProgram> excluded;
    std::vector<LeagueMap> maps;
    // Robot and base strengths for both teams; empty for the defaults.
    std::string configFile;
    // Every pairing plays every map with the seeds firstSeed, firstSeed + 1,
    // ... (wrapping around after the largest), each from both sides.
    std::uint32_t seedsPerPairing = 1;
    std::uint32_t firstSeed = 0;
    // A game nobody has won after this many turns is a draw.
    std::int32_t maxTurns = DEFAULT_MAX_TURNS;
    // A digest of all the above and of the files it names (League::prepare).
    std::string fingerprint;

    LeagueSchedule schedule() const;
    std::uint64_t getGameCount() const;
    // Empty when the league is within MAX_PROGRAMS and MAX_GAMES; else why not.
    std::string checkSize() const;
    // The team name of every program in its games: the program's file name
    // up to its first dot, made unique with "-2", "-3", ... in program order.
    std::vector<std::string> teamNames() const;
    // The game description that plays a scheduled game: the configuration,
    // the two teams (named from teamNames()) in side order and the map.
    std::string describe(const ScheduledGame& game, const std::vector<std::string>& names) const;

    bool operator==(const LeagueDefinition& other) const;
};

} // namespace league
