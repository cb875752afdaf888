#pragma once

#include "league/LeagueResults.h"

#include <iosfwd>

namespace league {

// The league's results as one self-contained HTML page (inline CSS and SVG,
// no script, nothing fetched): the ranking with its intervals drawn as a
// chart, the head-to-head scores as a coloured grid, the scores per map and
// the games that ended without a result.
void writeLeagueHtml(std::ostream& out, const LeagueResults& results);

} // namespace league
