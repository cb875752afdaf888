#pragma once

#include "league/LeagueResults.h"

#include <iosfwd>

namespace league {

// The league's results as text: what was played, the ranking with ratings
// and intervals, the head-to-head scores, the results per map and every game
// that ended without a result, with its cause.
void printLeagueTable(std::ostream& out, const LeagueResults& results);

} // namespace league
