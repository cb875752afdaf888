#pragma once

#include "league/LeagueResults.h"

#include <iosfwd>
#include <string>

namespace league {

// The JSON document of a league's results (docs/league.md): the definition,
// the shard, the ratings, the head-to-head scores, the results per map and
// every game. Reading takes the definition, the shard and the games and
// checks them; the rest follows from them and is computed again.
class LeagueDocument {
public:
    static constexpr const char* FORMAT = "krellix-league";
    static constexpr int VERSION = 1;

    static void write(std::ostream& out, const LeagueResults& results);
    // name stands for the document in messages. Throws std::runtime_error
    // saying what is wrong where.
    static LeagueResults read(std::istream& in, const std::string& name);
    static LeagueResults readFile(const std::string& path);
};

} // namespace league
