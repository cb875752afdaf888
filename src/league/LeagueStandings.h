#pragma once

#include "league/LeagueResults.h"
#include "league/Ratings.h"
#include "league/Tally.h"

#include <cstddef>
#include <vector>

namespace league {

struct ProgramStanding {
    std::size_t program = 0;
    Tally tally;
    // Games of this program that ended without a result (failed, not loaded).
    int failed = 0;
    RatingEstimate rating;
};

struct MapStanding {
    std::size_t map = 0;
    // Per program, in program order.
    std::vector<Tally> programs;
    int decided = 0;
    int failed = 0;
    // Over the won and drawn games; 0 without any.
    double averageTurns = 0;
};

// The table a league's results add up to.
struct LeagueStandings {
    // Reports list this many games without a result and count the rest.
    static constexpr std::size_t MAX_LISTED_FAILURES = 100;

    // Best rating first; equal ratings keep program order.
    std::vector<ProgramStanding> ranking;
    // headToHead[a][b]: what program a scored against program b.
    std::vector<std::vector<Tally>> headToHead;
    std::vector<MapStanding> maps;
    int decided = 0;
    // Games that ended without a result: failed or not loaded.
    int failed = 0;
    // Stopped or not played.
    int unplayed = 0;
    // Positions in the results' games of those that failed or were not loaded.
    std::vector<std::size_t> failedGames;

    static LeagueStandings compute(const LeagueResults& results);
};

} // namespace league
