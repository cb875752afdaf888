/*
 * Checks a set of league result documents, each either one shard or the whole league, against the
 * first one and joins their games into one complete LeagueResults. Each part must have the first
 * part's definition and split count, must not be interrupted, must hold exactly its shard's games
 * in ascending stride order, and must name a shard index that no other part names. Parts are
 * collected in a map keyed by shard index. After the loop, the gaps in that map are the missing
 * shards. When none are missing, the map drives the copy of every game into a vector indexed by
 * game index.
 */
#include "league/LeagueMerge.h"

#include <map>
#include <stdexcept>

namespace league {

namespace {

// Missing shards named in one message; the rest are counted.
constexpr std::uint32_t MAX_LISTED = 10;

// A part without a shard is the whole league. The name is the file it was read from, so messages
// read as "shard 2/4 (a.json)".
std::string describe(const NamedResults& part)
{
    if (!part.results.shard)
        return "the whole league (" + part.name + ")";
    return "shard " + part.results.shard->text() + " (" + part.name + ")";
}

// The first thing two definitions differ in, or empty.
std::string difference(const LeagueDefinition& a, const LeagueDefinition& b)
{
    // The fields are tested in this order so the message names the first listed field that
    // differs. The fingerprint comes last, so it is reported only when all the listed fields
    // match.
    if (a.programs != b.programs)
        return "its programs differ";
    if (a.excluded != b.excluded)
        return "its left-out programs differ";
    if (!(a.maps == b.maps))
        return "its maps differ";
    if (a.configFile != b.configFile)
        return "its configuration differs";
    if (a.seedsPerPairing != b.seedsPerPairing || a.firstSeed != b.firstSeed)
        return "its seeds differ";
    if (a.maxTurns != b.maxTurns)
        return "its turn limit differs";
    if (a.fingerprint != b.fingerprint)
        return "its fingerprint differs (the programs, configuration or map files were changed)";
    return "";
}

} // namespace

LeagueResults mergeShards(const std::vector<NamedResults>& parts)
{
    if (parts.empty())
        throw std::runtime_error("No league results to merge");
    const NamedResults& first = parts.front();
    // A whole-league first part counts as one part, which matches the default count of Shard{}.
    // With count 1, any second part also has index 0 and is rejected as given twice.
    const std::uint32_t count = first.results.shard ? first.results.shard->count : 1;
    std::map<std::uint32_t, const NamedResults*> byIndex;
    for (const NamedResults& part : parts) {
        // The first part is compared with itself too, and that always passes.
        const std::string different = difference(part.results.definition, first.results.definition);
        if (!different.empty())
            throw std::runtime_error(describe(part) + " is not from the league of " + describe(first) + ": " +
                                     different);
        // A whole league's document becomes Shard{0, 1} here, so it passes the same checks as
        // shard 0/1.
        const Shard shard = part.results.shard.value_or(Shard{});
        if (shard.count != count)
            throw std::runtime_error(describe(part) + " splits the league into " + std::to_string(shard.count) +
                                     (shard.count == 1 ? " part" : " parts") + ", " + describe(first) + " into " +
                                     std::to_string(count));
        if (part.results.interrupted)
            throw std::runtime_error(describe(part) + " was interrupted before all its games were played");
        const std::uint64_t total = part.results.definition.getGameCount();
        // Example: a league of 10 games, shard 1/4. gameCount = 10/4 + (1 < 10%4 ? 1 : 0) = 3, and
        // its games must be 1, 5 and 9 in that order.
        bool complete = part.results.games.size() == shard.gameCount(total);
        // The loop stops at the first game out of place, because complete is part of its
        // condition.
        for (std::size_t i = 0; complete && i < part.results.games.size(); ++i)
            complete = part.results.games[i].index == shard.index + i * static_cast<std::uint64_t>(shard.count);
        if (!complete)
            throw std::runtime_error(describe(part) + " does not hold exactly the games of its shard");
        // emplace adds nothing for an index already present, and where then points at the part
        // stored first.
        const auto [where, added] = byIndex.emplace(shard.index, &part);
        if (!added)
            throw std::runtime_error("Shard " + shard.text() + " is given twice: " + where->second->name + " and " +
                                     part.name);
    }
    // Each part that passed added one distinct index to byIndex. The missing count is the split
    // count minus the number of distinct indices given.
    const std::uint32_t missingCount = count - static_cast<std::uint32_t>(byIndex.size());
    if (missingCount > 0) {
        std::string missing;
        std::uint32_t listed = 0;
        std::uint32_t index = 0;
        // Walks the gaps between the shards given, up to the first few missing.
        for (auto next = byIndex.begin(); listed < MAX_LISTED && index < count; ++index) {
            if (next != byIndex.end() && next->first == index) {
                ++next;
                continue;
            }
            missing += (missing.empty() ? "" : ", ") + Shard{index, count}.text();
            ++listed;
        }
        // Example: 15 shards missing, 10 listed, so the message ends "and 5 more".
        if (missingCount > listed)
            missing += " and " + std::to_string(missingCount - listed) + " more";
        throw std::runtime_error(missingCount == 1 ? "Shard " + missing + " is missing"
                                                   : "Shards " + missing + " are missing");
    }

    LeagueResults merged;
    merged.definition = first.results.definition;
    const std::uint64_t total = merged.definition.getGameCount();
    // The vector is sized to every game of the league, and each game is written at its own index.
    // The merged games therefore come out in ascending index order, whatever order the parts were
    // given in.
    merged.games.resize(total);
    for (const auto& entry : byIndex)
        for (const GameRecord& game : entry.second->results.games)
            merged.games[game.index] = game;
    return merged;
}

} // namespace league
