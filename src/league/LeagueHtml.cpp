/*
 * Renders a LeagueResults as one HTML page. It computes LeagueStandings once, then writes the
 * sections in order: facts and notices, an SVG interval chart with the ranking table, a
 * head-to-head grid, a per-map grid with totals, and a capped list of games without a result.
 * Small helpers escape text, format numbers through snprintf, colour score cells by blending red,
 * grey and green, and choose round tick steps for the chart. Rows and columns follow
 * standings.ranking order, while cells are looked up by program index, so every grid stays aligned
 * with the ranking.
 */
#include "league/LeagueHtml.h"

#include "league/LeagueStandings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace league {

namespace {

// Replaces the five characters that carry meaning in HTML text and quoted attributes, so program
// names, map names, errors and file names cannot end a tag or attribute early; every other byte is
// copied unchanged.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string format(const char* pattern, double value)
{
    // snprintf truncates to the 64-byte buffer instead of writing past it; each pattern passed
    // here has exactly one double conversion.
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string signedTenths(double value)
{
    const std::string text = format("%+.1f", value);
    // Rounding turns small negatives such as -0.04 into "-0.0", which is shown as "+0.0" so a zero
    // rating carries no minus sign.
    return text == "-0.0" ? "+0.0" : text;
}

// Red for no points, pale grey for half, green for all.
std::string scoreColour(double score)
{
    const double lost[3] = {215, 48, 39};
    const double even[3] = {240, 240, 240};
    const double won[3] = {26, 152, 80};
    // Scores below 0.5 blend from red to grey with t = score * 2, and the rest blend from grey to
    // green. For example, score 0.25 gives t = 0.5, so red is 215 + 25 * 0.5 = 227.5, which rounds
    // to 228 (e4); green is 144 (90); blue is 139.5, which rounds to 140 (8c). The result is
    // #e4908c.
    const double* from = score < 0.5 ? lost : even;
    const double* to = score < 0.5 ? even : won;
    const double t = score < 0.5 ? score * 2 : (score - 0.5) * 2;
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(from[0] + (to[0] - from[0]) * t)),
                  static_cast<int>(std::lround(from[1] + (to[1] - from[1]) * t)),
                  static_cast<int>(std::lround(from[2] + (to[2] - from[2]) * t)));
    return text;
}

std::string tallyText(const Tally& tally)
{
    return std::to_string(tally.wins) + "-" + std::to_string(tally.draws) + "-" + std::to_string(tally.losses);
}

// A coloured cell with the score in percent and the wins-draws-losses.
std::string scoreCell(const Tally& tally)
{
    // With no games the score would divide by zero, so a muted dot cell is written instead.
    if (tally.games() == 0)
        return "<td class=\"none\">&middot;</td>";
    const double score = tally.points() / tally.games();
    // White text is used below 20% and above 80%, where the background is darkest; the title
    // repeats the tally as a tooltip.
    return "<td class=\"score\" style=\"background:" + scoreColour(score) +
           (score < 0.2 || score > 0.8 ? ";color:#fff" : "") + "\" title=\"" + tallyText(tally) + "\">" +
           format("%.0f%%", score * 100) + "<small>" + tallyText(tally) + "</small></td>";
}

std::string shortened(const std::string& text, std::size_t length)
{
    // Keeps the tail of a long text behind "...", so the result is exactly length characters. For
    // example, a 40-character name with length 32 keeps its last 29 characters. length must be at
    // least 3 for the subtraction to hold.
    return text.size() <= length ? text : "..." + text.substr(text.size() - (length - 3));
}

// Picks a step of 1, 2 or 5 times a power of ten that gives at most about six intervals. For
// example, range 430 gives raw 71.7 and magnitude 10; 10, 20 and 50 are all too small, so the step
// is 100. range must be positive for log10.
double tickStep(double range)
{
    const double raw = range / 6;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0})
        if (raw <= factor * magnitude)
            return factor * magnitude;
    return 10 * magnitude;
}

// Every program's interval as a bar with its rating as a dot, on one Elo axis.
void writeIntervalChart(std::ostream& out, const LeagueDefinition& definition, const LeagueStandings& standings)
{
    const double labelWidth = 250, plotWidth = 520, rowHeight = 26, top = 34;
    const double width = labelWidth + plotWidth + 30;
    const double height = top + rowHeight * standings.ranking.size() + 12;
    // Starting both bounds at 0 keeps the average line on the axis even when every interval lies
    // on one side of it.
    double lowest = 0, highest = 0;
    for (const ProgramStanding& standing : standings.ranking) {
        lowest = std::min(lowest, standing.rating.low());
        highest = std::max(highest, standing.rating.high());
    }
    // The floor of 1 keeps the range positive, so tickStep's log10 is defined when all intervals
    // collapse onto 0.
    const double step = tickStep(std::max(highest - lowest, 1.0));
    // The bounds widen outward to whole steps so ticks fall on round values; with step 100, -173
    // becomes -200 and 257 becomes 300.
    lowest = std::floor(lowest / step) * step;
    highest = std::ceil(highest / step) * step;
    // Maps a rating linearly from [lowest, highest] onto the plot span that starts at labelWidth.
    const auto x = [&](double rating) { return labelWidth + (rating - lowest) / (highest - lowest) * plotWidth; };

    out << "<svg class=\"chart\" width=\"" << width << "\" height=\"" << height << "\" viewBox=\"0 0 " << width << " "
        << height << "\" role=\"img\" aria-label=\"Ratings with 95% intervals\">\n";
    // Half a step of slack keeps the last tick even when repeated tick += step lands slightly
    // above highest.
    for (double tick = lowest; tick <= highest + step / 2; tick += step) {
        const double at = x(tick);
        // Zero is matched within half a step because the accumulated tick may miss 0 exactly; that
        // tick is drawn dashed and labelled "0".
        const bool average = std::fabs(tick) < step / 2;
        out << "<line x1=\"" << at << "\" y1=\"" << top - 6 << "\" x2=\"" << at << "\" y2=\"" << height - 8
            << "\" class=\"" << (average ? "average" : "grid") << "\"/>";
        out << "<text x=\"" << at << "\" y=\"" << top - 12 << "\" class=\"tick\">"
            << (average ? std::string("0") : format("%+.0f", tick)) << "</text>\n";
    }
    for (std::size_t rank = 0; rank < standings.ranking.size(); ++rank) {
        const ProgramStanding& standing = standings.ranking[rank];
        // y is the middle of the row; the label's baseline sits 4 below it so the text looks
        // centred.
        const double y = top + rowHeight * rank + rowHeight / 2;
        out << "<text x=\"" << labelWidth - 12 << "\" y=\"" << y + 4 << "\" class=\"label\">" << rank + 1 << ". "
            << escape(shortened(definition.programs[standing.program], 32)) << "</text>";
        out << "<line x1=\"" << x(standing.rating.low()) << "\" y1=\"" << y << "\" x2=\"" << x(standing.rating.high())
            << "\" y2=\"" << y << "\" class=\"interval\"/>";
        out << "<circle cx=\"" << x(standing.rating.rating) << "\" cy=\"" << y << "\" r=\"5\" class=\"rating\"><title>"
            << escape(definition.programs[standing.program]) << ": " << signedTenths(standing.rating.rating) << " ("
            << signedTenths(standing.rating.low()) << " to " << signedTenths(standing.rating.high())
            << ")</title></circle>\n";
    }
    out << "</svg>\n";
}

// The style is inlined into the page. Its class names match those written by the chart and the
// tables.
const char* const STYLE = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; margin: 24px; color: #222; background: #fff; }
h1 { font-size: 24px; margin: 0 0 6px 0; }
h2 { font-size: 18px; margin: 28px 0 8px 0; border-bottom: 1px solid #ccc; padding-bottom: 4px; }
p.facts { margin: 2px 0; color: #444; }
p.notice { margin: 6px 0; padding: 6px 10px; background: #fff3cd; border: 1px solid #e0c060; }
table { border-collapse: collapse; }
th, td { padding: 4px 8px; font-size: 13px; }
table.ranking td, table.ranking th { border-bottom: 1px solid #ddd; text-align: right; }
table.ranking td.program, table.ranking th.program { text-align: left; }
table.grid td, table.grid th { border: 1px solid #fff; text-align: center; min-width: 64px; }
table.grid th.row { text-align: left; white-space: nowrap; }
td.score small { display: block; font-size: 10px; opacity: 0.85; }
td.self { background: #bbb; }
td.none { background: #fafafa; color: #999; }
svg.chart { display: block; margin: 12px 0; }
svg .grid { stroke: #e3e3e3; stroke-width: 1; }
svg .average { stroke: #888; stroke-width: 1.5; stroke-dasharray: 4 3; }
svg .tick { font-size: 11px; fill: #555; text-anchor: middle; }
svg .label { font-size: 13px; fill: #222; text-anchor: end; }
svg .interval { stroke: #3366aa; stroke-width: 6; stroke-linecap: round; opacity: 0.45; }
svg .rating { fill: #1f4e8c; stroke: #fff; stroke-width: 1.5; }
p.note { font-size: 12px; color: #555; max-width: 820px; }
ul.failures { font-size: 13px; }
)";

} // namespace

void writeLeagueHtml(std::ostream& out, const LeagueResults& results)
{
    const LeagueDefinition& definition = results.definition;
    // The standings are computed once and shared by every section below.
    const LeagueStandings standings = LeagueStandings::compute(results);
    const auto program = [&](std::size_t index) { return escape(definition.programs[index]); };

    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<title>Krellix league</title>\n<style>" << STYLE << "</style>\n</head>\n<body>\n";
    out << "<h1>Krellix league</h1>\n";
    out << "<p class=\"facts\">" << definition.programs.size() << " programs, " << definition.maps.size()
        << (definition.maps.size() == 1 ? " map" : " maps") << ", " << definition.seedsPerPairing
        << (definition.seedsPerPairing == 1 ? " seed" : " seeds")
        << " per pairing and map from both sides: " << definition.getGameCount() << " games; " << standings.decided
        << " decided, " << standings.failed << " without a result.</p>\n";
    // The cast prints the last seed reduced to 32 bits, so a sum past 2^32 - 1 wraps instead of
    // showing as a wider number.
    out << "<p class=\"facts\">Seeds " << definition.firstSeed << " to "
        << static_cast<std::uint32_t>(definition.firstSeed + definition.seedsPerPairing - 1) << ", at most "
        << definition.maxTurns << " turns a game, "
        << (definition.configFile.empty() ? "default strengths" : "configuration " + escape(definition.configFile))
        << ". Fingerprint " << escape(definition.fingerprint) << ".</p>\n";
    // A shard holds only part of the league's games, so the ratings on this page describe just
    // those games.
    if (results.shard)
        out << "<p class=\"notice\">Shard " << results.shard->text() << " only: " << results.games.size()
            << " of the league's games. Merge the shards for the league's ratings.</p>\n";
    if (results.interrupted)
        out << "<p class=\"notice\">Interrupted: games in progress were stopped and the rest not played.</p>\n";
    for (const ExcludedProgram& excluded : definition.excluded)
        out << "<p class=\"notice\">Left out: " << escape(excluded.program) << ": " << escape(excluded.error)
            << "</p>\n";

    out << "<h2>Ranking</h2>\n";
    writeIntervalChart(out, definition, standings);
    out << "<table class=\"ranking\">\n<tr><th>Rank</th><th class=\"program\">Program</th><th>Rating</th>"
           "<th>95% interval</th><th>Games</th><th>Wins</th><th>Draws</th><th>Losses</th><th>Failed</th></tr>\n";
    for (std::size_t rank = 0; rank < standings.ranking.size(); ++rank) {
        const ProgramStanding& standing = standings.ranking[rank];
        out << "<tr><td>" << rank + 1 << "</td><td class=\"program\">" << program(standing.program) << "</td><td>"
            << signedTenths(standing.rating.rating) << "</td><td>" << signedTenths(standing.rating.low()) << " to "
            << signedTenths(standing.rating.high()) << "</td><td>" << standing.tally.games() << "</td><td>"
            << standing.tally.wins << "</td><td>" << standing.tally.draws << "</td><td>" << standing.tally.losses
            << "</td><td>" << standing.failed << "</td></tr>\n";
    }
    out << "</table>\n";
    out << "<p class=\"note\">Ratings are Elo points above the league's average, fitted to all games at once "
           "(Bradley-Terry, a draw counts as half a win for each side, with a weak prior that keeps a program "
           "that always wins finite). The bars are 95% intervals.</p>\n";

    // Rows and columns both use ranking order. Column headers show only rank numbers, with the
    // name in the title, to keep the grid narrow.
    out << "<h2>Head to head</h2>\n<p class=\"note\">The row's score against the column: points (a win 1, a draw "
           "1/2) in percent, and wins-draws-losses.</p>\n<table class=\"grid\">\n<tr><th></th>";
    for (std::size_t rank = 0; rank < standings.ranking.size(); ++rank)
        out << "<th title=\"" << program(standings.ranking[rank].program) << "\">" << rank + 1 << "</th>";
    out << "</tr>\n";
    for (std::size_t row = 0; row < standings.ranking.size(); ++row) {
        const std::size_t a = standings.ranking[row].program;
        out << "<tr><th class=\"row\">" << row + 1 << ". " << program(a) << "</th>";
        for (const ProgramStanding& column : standings.ranking)
            out << (column.program == a ? "<td class=\"self\"></td>"
                                        : scoreCell(standings.headToHead[a][column.program]));
        out << "</tr>\n";
    }
    out << "</table>\n";

    out << "<h2>Per map</h2>\n<p class=\"note\">Each program's score on each map.</p>\n<table class=\"grid\">\n"
           "<tr><th></th>";
    // Columns follow standings.maps; map.map indexes definition.maps for the name.
    for (const MapStanding& map : standings.maps)
        out << "<th>" << escape(definition.maps[map.map].getName()) << "</th>";
    out << "</tr>\n";
    for (std::size_t row = 0; row < standings.ranking.size(); ++row) {
        const std::size_t p = standings.ranking[row].program;
        out << "<tr><th class=\"row\">" << row + 1 << ". " << program(p) << "</th>";
        for (const MapStanding& map : standings.maps)
            out << scoreCell(map.programs[p]);
        out << "</tr>\n";
    }
    out << "<tr><th class=\"row\">Games decided</th>";
    for (const MapStanding& map : standings.maps)
        out << "<td>" << map.decided << "</td>";
    out << "</tr>\n<tr><th class=\"row\">Without a result</th>";
    for (const MapStanding& map : standings.maps)
        out << "<td>" << map.failed << "</td>";
    out << "</tr>\n<tr><th class=\"row\">Average turns</th>";
    for (const MapStanding& map : standings.maps)
        out << "<td>" << (map.decided > 0 ? format("%.1f", map.averageTurns) : "-") << "</td>";
    out << "</tr>\n</table>\n";

    if (!standings.failedGames.empty()) {
        // Records keep only their game index, so the schedule is rebuilt from the definition to
        // recover seed, map and sides.
        const LeagueSchedule schedule = definition.schedule();
        out << "<h2>Games without a result</h2>\n<ul class=\"failures\">\n";
        // failedGames holds positions in results.games; the list stops at MAX_LISTED_FAILURES.
        for (std::size_t i = 0; i < standings.failedGames.size() && i < LeagueStandings::MAX_LISTED_FAILURES; ++i) {
            const GameRecord& record = results.games[standings.failedGames[i]];
            const ScheduledGame game = schedule.game(record.index);
            out << "<li>Game " << record.index << ", seed " << game.seed << ", map "
                << escape(definition.maps[game.map].getName()) << ", " << program(game.first) << " against "
                << program(game.second) << ": " << GameRecord::outcomeName(record.outcome) << ": "
                << escape(record.error) << "</li>\n";
        }
        // Any failures beyond the cap are reported as a count only.
        if (standings.failedGames.size() > LeagueStandings::MAX_LISTED_FAILURES)
            out << "<li>and " << standings.failedGames.size() - LeagueStandings::MAX_LISTED_FAILURES
                << " more (the JSON document lists every game)</li>\n";
        out << "</ul>\n";
    }
    out << "</body>\n</html>\n";
    // Flushes so the whole page has been handed to the stream before returning.
    out.flush();
}

} // namespace league
