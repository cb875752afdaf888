#pragma once

#include "league/GameRecord.h"
#include "league/LeagueDefinition.h"
#include "league/Shard.h"

#include <optional>
#include <vector>

namespace league {

// What a league, or one shard of it, played: the document --json writes and
// --merge reads.
struct LeagueResults {
    LeagueDefinition definition;
    // Empty for the whole league.
    std::optional<Shard> shard;
    // Stopped on request: games in progress were stopped and the rest not played.
    bool interrupted = false;
    // Every game of the league (or of the shard), in ascending index order.
    std::vector<GameRecord> games;
};

} // namespace league
