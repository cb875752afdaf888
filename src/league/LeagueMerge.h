#pragma once

#include "league/LeagueResults.h"

#include <string>
#include <vector>

namespace league {

struct NamedResults {
    // The file it was read from.
    std::string name;
    LeagueResults results;
};

// Combines the shards of one league into the whole league's results, exactly
// as one run of the whole league gives them. A whole league's document
// counts as shard 0/1. Throws std::runtime_error naming the shard (and its
// file) that is missing, given twice, interrupted or from another league.
LeagueResults mergeShards(const std::vector<NamedResults>& parts);

} // namespace league
