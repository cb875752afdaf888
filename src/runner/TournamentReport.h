#pragma once

#include "krellix/Tournament.h"

#include <iosfwd>
#include <string>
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
// The same in two parts: the line that says what is played, which can be
// printed before the games, and the rest.
void printTournamentHeader(std::ostream& out, const TournamentReport& report);
void printTournamentTables(std::ostream& out, const TournamentReport& report);
// The same as one JSON document.
void printTournamentJson(std::ostream& out, const TournamentReport& report);

// One line for a game that has just ended: "Ended: duel.txt, seed 12, 57 turns: Red won".
std::string describeEndedGame(const krellix::TournamentGame& game, bool swapSides = false);
// One game as a JSON object on one line, its description's file name included.
std::string endedGameJson(const krellix::TournamentGame& game, bool swapSides = false);

} // namespace runner
