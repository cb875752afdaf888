#pragma once

#include "krellix/Tournament.h"

#include <iosfwd>
#include <vector>

namespace runner {

struct TournamentReport {
    krellix::TournamentSettings settings;
    std::vector<krellix::TournamentGame> games;
    bool interrupted = false;
};

// One table per description: wins per team, draws, failures, average turns,
// then every game's seed, turns and outcome. With sides swapped, wins per
// program first, then per team (side), and which way round each game was.
void printTournament(std::ostream& out, const TournamentReport& report);
// The same as one JSON document.
void printTournamentJson(std::ostream& out, const TournamentReport& report);

} // namespace runner
