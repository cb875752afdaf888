// Merging a league's shards: reading their results documents, checking and
// combining them, and writing the whole league's document, for about 10,000
// game results (5 programs with 250 seeds on 2 maps, and 101 programs with
// one seed on one map), split in 4 shards.

#include "league/LeagueDocument.h"
#include "league/LeagueMerge.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds a complete, deterministic set of results for a league of the given size: made-up program
// paths, maps parsed from texts such as "20x16" and "21x16", then one record per game of the
// definition's schedule, all drawn from one pseudo-random sequence so every run benchmarks the
// same data.
league::LeagueResults madeUpLeague(std::size_t programs, std::size_t maps, std::uint32_t seeds)
{
    league::LeagueResults results;
    for (std::size_t p = 0; p < programs; ++p)
        results.definition.programs.push_back("robots/program-" + std::to_string(p) + ".as");
    for (std::size_t m = 0; m < maps; ++m)
        results.definition.maps.push_back(league::LeagueMap::parse(std::to_string(20 + m) + "x16"));
    results.definition.seedsPerPairing = seeds;
    results.definition.fingerprint = "0123456789abcdef";
    const league::LeagueSchedule schedule = results.definition.schedule();
    std::uint32_t noise = 12345;
    for (std::uint64_t index = 0; index < schedule.getGameCount(); ++index) {
        const league::ScheduledGame game = schedule.game(index);
        // Linear congruential step on a 32-bit unsigned value, wrapping modulo 2^32; starting from
        // 12345 it yields the same sequence on every run.
        noise = noise * 1103515245u + 12345u;
        league::GameRecord record;
        record.index = index;
        record.turns = static_cast<std::int32_t>(noise % 3000);
        // The program listed later is a little stronger; one game in 20 is a draw.
        if (noise % 20 == 0) {
            record.outcome = league::GameRecord::Outcome::Draw;
        } else {
            record.outcome = league::GameRecord::Outcome::Won;
            const bool laterWins = (noise >> 8) % 100 < 50 + 10 * (game.first < game.second ? 1 : -1);
            record.winnerSide = laterWins == (game.first < game.second) ? 1 : 0;
        }
        results.games.push_back(record);
    }
    return results;
}

// Builds the league once, splits it into four shard documents outside the timed loop, then times
// reading all four back, merging them and writing the merged document; the three arguments are the
// program, map and seed counts given at registration.
void BM_MergeShards(benchmark::State& state)
{
    const league::LeagueResults whole = madeUpLeague(static_cast<std::size_t>(state.range(0)),
                                                     static_cast<std::size_t>(state.range(1)),
                                                     static_cast<std::uint32_t>(state.range(2)));
    constexpr std::uint32_t SHARDS = 4;
    std::vector<std::string> documents;
    for (std::uint32_t index = 0; index < SHARDS; ++index) {
        // Each shard starts as a copy of the whole league so it keeps the same definition, then
        // keeps only the games its Shard holds by index.
        league::LeagueResults part = whole;
        part.shard = league::Shard{index, SHARDS};
        part.games.clear();
        for (const league::GameRecord& game : whole.games)
            if (part.shard->holds(game.index))
                part.games.push_back(game);
        std::ostringstream out;
        league::LeagueDocument::write(out, part);
        documents.push_back(out.str());
    }
    // Only the work inside this loop is timed; the shard documents above are built once per
    // benchmark run.
    for (auto _ : state) {
        std::vector<league::NamedResults> parts;
        for (const std::string& document : documents) {
            std::istringstream in(document);
            parts.push_back({"shard.json", league::LeagueDocument::read(in, "shard.json")});
        }
        std::ostringstream merged;
        league::LeagueDocument::write(merged, league::mergeShards(parts));
        // Using the merged document's size keeps the compiler from dropping the merge and write as
        // unused work.
        benchmark::DoNotOptimize(merged.str().size());
    }
    // The count of games of the whole league, not of one shard.
    state.counters["games"] = static_cast<double>(whole.games.size());
}
BENCHMARK(BM_MergeShards)
    ->ArgNames({"programs", "maps", "seeds"})
    ->Args({5, 2, 250})
    ->Args({101, 1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
