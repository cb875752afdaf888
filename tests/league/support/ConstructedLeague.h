#pragma once

#include "league/LeagueResults.h"

namespace league::test {

// Four programs (one with characters JSON and HTML must escape, one that
// wins all its games but one, which fails), a program left out, two maps,
// three seeds: 72 games with every kind of outcome, made up without playing.
LeagueResults constructedLeague();

// The part of a whole league's results that a shard plays.
LeagueResults shardOf(const LeagueResults& whole, Shard shard);

} // namespace league::test
