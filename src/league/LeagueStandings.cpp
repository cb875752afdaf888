/*
 * Replays a results document against its league's schedule to build the standings. Each record's
 * index is resolved to its programs and map. A decided game adds a win, draw or loss to the
 * program totals, the head-to-head matrix and the per-map tallies, and an undecided one is counted
 * as failed or unplayed. The head-to-head tally of each pair then feeds Ratings::fit, and the
 * ranking is sorted by the rounded rating.
 */
#include "league/LeagueStandings.h"

#include <algorithm>
#include <cmath>

namespace league {

LeagueStandings LeagueStandings::compute(const LeagueResults& results)
{
    const LeagueDefinition& definition = results.definition;
    const std::size_t programs = definition.programs.size();
    const LeagueSchedule schedule = definition.schedule();

    LeagueStandings standings;
    std::vector<ProgramStanding> byProgram(programs);
    for (std::size_t p = 0; p < programs; ++p)
        byProgram[p].program = p;
    standings.headToHead.assign(programs, std::vector<Tally>(programs));
    for (std::size_t m = 0; m < definition.maps.size(); ++m) {
        MapStanding map;
        map.map = m;
        map.programs.resize(programs);
        standings.maps.push_back(std::move(map));
    }
    std::vector<double> turnSums(definition.maps.size(), 0.0);

    for (std::size_t position = 0; position < results.games.size(); ++position) {
        const GameRecord& record = results.games[position];
        // schedule.game throws std::out_of_range for a record whose index lies past the league's
        // last game.
        const ScheduledGame game = schedule.game(record.index);
        MapStanding& map = standings.maps[game.map];
        if (!record.isDecided()) {
            // Failed and not-loaded games are charged to both programs and remembered by their
            // position for the report. Any other undecided outcome counts only as unplayed.
            if (record.outcome == GameRecord::Outcome::Failed || record.outcome == GameRecord::Outcome::NotLoaded) {
                ++standings.failed;
                standings.failedGames.push_back(position);
                ++map.failed;
                ++byProgram[game.first].failed;
                ++byProgram[game.second].failed;
            } else {
                ++standings.unplayed;
            }
            continue;
        }
        // The tally is seen from team 0. A winnerSide of 0 is a win for it, and any other side
        // counts as a loss.
        Tally first;
        if (record.outcome == GameRecord::Outcome::Draw)
            first.draws = 1;
        else if (record.winnerSide == 0)
            first.wins = 1;
        else
            first.losses = 1;
        // The second program's tally mirrors the first, so the head-to-head cells [a][b] and
        // [b][a] always mirror each other.
        const Tally second = first.reversed();
        byProgram[game.first].tally += first;
        byProgram[game.second].tally += second;
        standings.headToHead[game.first][game.second] += first;
        standings.headToHead[game.second][game.first] += second;
        map.programs[game.first] += first;
        map.programs[game.second] += second;
        ++map.decided;
        ++standings.decided;
        // Only decided games add turns, and averageTurns divides by decided, so failed games do
        // not pull the average down.
        turnSums[game.map] += record.turns;
    }
    for (MapStanding& map : standings.maps)
        if (map.decided > 0)
            map.averageTurns = turnSums[map.map] / map.decided;

    std::vector<PairRecord> records;
    // Each unordered pair is taken once (a < b), because [b][a] only mirrors [a][b]. Pairs without
    // games are skipped.
    for (std::size_t a = 0; a < programs; ++a)
        for (std::size_t b = a + 1; b < programs; ++b)
            if (standings.headToHead[a][b].games() > 0)
                records.push_back(PairRecord{a, b, standings.headToHead[a][b]});
    const std::vector<RatingEstimate> ratings = Ratings::fit(programs, records);
    for (std::size_t p = 0; p < programs; ++p)
        byProgram[p].rating = ratings[p];
    // By the rating as shown (to a tenth), so that programs shown as equal keep their order.
    const auto shown = [](const ProgramStanding& s) { return std::round(s.rating.rating * 10); };
    std::stable_sort(byProgram.begin(), byProgram.end(),
                     [&](const ProgramStanding& a, const ProgramStanding& b) { return shown(a) > shown(b); });
    standings.ranking = std::move(byProgram);
    return standings;
}

} // namespace league
