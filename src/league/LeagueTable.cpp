/*
 * Prints a league's results as plain text. The output is a header that describes the definition
 * and any shard, interruption or left-out programs, then the ranking, the head-to-head matrix, one
 * table per map, and the games without a result. The standings are computed once and every table
 * reads from them. Rows and columns follow the ranking, not program order. TextTable buffers rows
 * and sizes each column only when printing, so every row must be added before print is called.
 */
#include "league/LeagueTable.h"

#include "league/LeagueStandings.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace league {

namespace {

std::string signedTenths(double value)
{
    char text[32];
    // The %+ flag always prints a sign. Example: 3.04 gives "+3.0" and -0.04 gives "-0.0".
    std::snprintf(text, sizeof text, "%+.1f", value);
    // -0.0 rounds to "+0.0" or "-0.0" by the sign of the noise: show it one way.
    return std::string(text) == "-0.0" ? "+0.0" : text;
}

std::string fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string plural(std::uint64_t count, const std::string& one, const std::string& many)
{
    // Example: 1 gives "1 game", and 0 or 2 use the plural form.
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A table of text cells, each column as wide as its widest cell and aligned
// as its letter in alignment says: 'l' left, anything else right.
class TextTable {
public:
    explicit TextTable(std::string alignment) : alignment(std::move(alignment)) {}
    void add(std::vector<std::string> row) { rows.push_back(std::move(row)); }
    void print(std::ostream& out, const std::string& indent) const
    {
        // All widths are measured before any row is printed. Rows may differ in length, and the
        // widths vector grows to the longest row.
        std::vector<std::size_t> widths;
        for (const auto& row : rows)
            for (std::size_t c = 0; c < row.size(); ++c) {
                widths.resize(std::max(widths.size(), row.size()), 0);
                widths[c] = std::max(widths[c], row[c].size());
            }
        for (const auto& row : rows) {
            std::string line = indent;
            for (std::size_t c = 0; c < row.size(); ++c) {
                // widths[c] is at least this cell's length, so the padding length cannot wrap
                // around.
                const std::string padding(widths[c] - row[c].size(), ' ');
                // Columns past the end of the alignment string are right-aligned. With "rl" only
                // the program column is left-aligned.
                const bool left = c < alignment.size() && alignment[c] == 'l';
                line += (c == 0 ? "" : "  ") + (left ? row[c] + padding : padding + row[c]);
            }
            // This trims the padding of a left-aligned last column. For a line of only spaces,
            // npos + 1 wraps to 0 and the whole line is erased.
            line.erase(line.find_last_not_of(' ') + 1);
            out << line << "\n";
        }
    }

private:
    std::string alignment;
    std::vector<std::vector<std::string>> rows;
};

std::string tallyText(const Tally& tally)
{
    return std::to_string(tally.wins) + "-" + std::to_string(tally.draws) + "-" + std::to_string(tally.losses);
}

} // namespace

void printLeagueTable(std::ostream& out, const LeagueResults& results)
{
    const LeagueDefinition& definition = results.definition;
    const LeagueStandings standings = LeagueStandings::compute(results);
    const std::uint64_t total = definition.getGameCount();

    out << "League: " << plural(definition.programs.size(), "program", "programs") << ", "
        << plural(definition.maps.size(), "map", "maps") << ", " << plural(definition.seedsPerPairing, "seed", "seeds")
        << " per pairing and map from both sides: " << plural(total, "game", "games") << "\n";
    // The last seed is firstSeed + seedsPerPairing - 1. Example: first seed 1 with 3 seeds prints
    // "Seeds 1 to 3".
    out << "Seeds " << definition.firstSeed << " to "
        << static_cast<std::uint32_t>(definition.firstSeed + definition.seedsPerPairing - 1) << ", at most "
        << definition.maxTurns << " turns a game, "
        << (definition.configFile.empty() ? "default strengths" : "configuration " + definition.configFile)
        << ", fingerprint " << definition.fingerprint << "\n";
    out << "Maps:";
    for (const LeagueMap& map : definition.maps)
        out << " " << map.getName();
    out << "\n";
    if (results.shard)
        out << "Shard " << results.shard->text() << ": " << results.games.size() << " of " << total
            << " games; merge the shards for the league's ratings\n";
    if (results.interrupted)
        out << "Interrupted: games in progress were stopped and the rest not played\n";
    for (const ExcludedProgram& excluded : definition.excluded)
        out << "Left out: " << excluded.program << ": " << excluded.error << "\n";

    out << "\n";
    TextTable ranking("rl");
    // The header is added as an ordinary row, so column widths cover the titles as well.
    ranking.add({"Rank", "Program", "Rating", "95% interval", "Games", "Wins", "Draws", "Losses", "Failed"});
    for (std::size_t rank = 0; rank < standings.ranking.size(); ++rank) {
        const ProgramStanding& standing = standings.ranking[rank];
        // The rank is the 1-based position in standings.ranking. standing.program indexes the
        // definition's program names.
        ranking.add({std::to_string(rank + 1), definition.programs[standing.program],
                     signedTenths(standing.rating.rating),
                     signedTenths(standing.rating.low()) + " to " + signedTenths(standing.rating.high()),
                     std::to_string(standing.tally.games()), std::to_string(standing.tally.wins),
                     std::to_string(standing.tally.draws), std::to_string(standing.tally.losses),
                     std::to_string(standing.failed)});
    }
    ranking.print(out, "");
    out << "Ratings in Elo points above the league's average (Bradley-Terry, a draw is half a win)\n";

    out << "\nHead to head: wins-draws-losses of the row against the column\n";
    TextTable matrix("l");
    // The empty first cell sits above the row labels. The columns are numbered by rank, matching
    // the numbers in front of the row names.
    std::vector<std::string> header{""};
    for (std::size_t rank = 0; rank < standings.ranking.size(); ++rank)
        header.push_back(std::to_string(rank + 1));
    matrix.add(header);
    for (std::size_t row = 0; row < standings.ranking.size(); ++row) {
        const std::size_t a = standings.ranking[row].program;
        std::vector<std::string> cells{std::to_string(row + 1) + " " + definition.programs[a]};
        for (const ProgramStanding& column : standings.ranking)
            cells.push_back(column.program == a ? "-" : tallyText(standings.headToHead[a][column.program]));
        matrix.add(cells);
    }
    matrix.print(out, "  ");

    for (const MapStanding& map : standings.maps) {
        out << "\nMap " << definition.maps[map.map].getName() << ": " << plural(map.decided, "game", "games")
            << " decided";
        if (map.failed > 0)
            out << ", " << map.failed << " without a result";
        // Without decided games, averageTurns stays 0, so "-" is shown instead of a misleading
        // 0.0.
        out << ", average " << (map.decided > 0 ? fixed(map.averageTurns, 1) : "-") << " turns\n";
        TextTable table("l");
        table.add({"Program", "Wins", "Draws", "Losses"});
        for (const ProgramStanding& standing : standings.ranking) {
            // map.programs is indexed by program number, not by rank.
            const Tally& tally = map.programs[standing.program];
            table.add({definition.programs[standing.program], std::to_string(tally.wins), std::to_string(tally.draws),
                       std::to_string(tally.losses)});
        }
        table.print(out, "  ");
    }

    if (!standings.failedGames.empty()) {
        // The schedule is rebuilt to recover each failed game's seed, map and programs from its
        // index.
        const LeagueSchedule schedule = definition.schedule();
        out << "\nGames without a result:\n";
        // failedGames holds positions in results.games, not game indices. At most
        // MAX_LISTED_FAILURES games are listed here.
        for (std::size_t i = 0; i < standings.failedGames.size() && i < LeagueStandings::MAX_LISTED_FAILURES; ++i) {
            const GameRecord& record = results.games[standings.failedGames[i]];
            const ScheduledGame game = schedule.game(record.index);
            out << "  game " << record.index << ", seed " << game.seed << ", map "
                << definition.maps[game.map].getName() << ", " << definition.programs[game.first] << " against "
                << definition.programs[game.second] << ": " << GameRecord::outcomeName(record.outcome) << ": "
                << record.error << "\n";
        }
        if (standings.failedGames.size() > LeagueStandings::MAX_LISTED_FAILURES)
            out << "  and " << standings.failedGames.size() - LeagueStandings::MAX_LISTED_FAILURES
                << " more (--json lists every game)\n";
    }
    if (standings.unplayed > 0)
        out << "\n" << plural(standings.unplayed, "game was", "games were") << " stopped or not played\n";
    out.flush();
}

} // namespace league
