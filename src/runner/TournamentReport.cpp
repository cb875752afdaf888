/*
 * Turns the games of a tournament into text tables or one JSON document, and formats a single game
 * as a line or JSON object as soon as it ends. The text and JSON reports both group the games by
 * description through krellix::Tournament::summarize and then write one block per standing.
 * describeOutcome, outcomeName and gameJson share one rule: a game that was not played or not
 * loaded has no turn count and shows no forfeits. The settings' swapSides decides whether wins per
 * program, the direction of each game and the winning program's name appear.
 */
#include "TournamentReport.h"

#include "Json.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace runner {

namespace {

using krellix::TournamentGame;
using krellix::TournamentStanding;
using Outcome = krellix::TournamentGame::Outcome;

// Formats with the given number of decimals; for example fixed(12.0, 2) gives "12.00".
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Text already as wide as width or wider is returned whole, never cut; padLeft("7", 4) gives "
// 7".
std::string padLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Seeds of a description run consecutively from firstSeed, so firstSeed 100 with 10 games per file
// gives 109.
std::uint32_t lastSeed(const krellix::TournamentSettings& settings)
{
    return settings.firstSeed + static_cast<std::uint32_t>(settings.gamesPerFile - 1);
}

// Each forfeit is prefixed by "; ", so the result can be appended straight after an outcome; it is
// empty when there are no forfeits.
std::string describeForfeits(const TournamentGame& game)
{
    std::string text;
    for (const krellix::TeamForfeit& forfeit : game.result.forfeits)
        text += "; " + forfeit.describe();
    return text;
}

// The program string of the team that won, or "".
std::string winnerProgram(const TournamentGame& game)
{
    // Matches team ids against winnerId and returns the first match.
    for (const krellix::GameResult::TeamResult& team : game.result.teams)
        if (team.id == game.result.winnerId)
            return team.program;
    return "";
}

// With forfeits on a played game, this recurses once on a copy whose forfeits are cleared, so the
// switch describes the plain outcome and the forfeits follow it, as in "Red won; ...". Without
// clearing them, the call would recurse forever.
std::string describeOutcome(const TournamentGame& game, bool namePrograms)
{
    if (game.outcome != Outcome::NotPlayed && game.outcome != Outcome::LoadFailed && !game.result.forfeits.empty()) {
        TournamentGame without = game;
        without.result.forfeits.clear();
        return describeOutcome(without, namePrograms) + describeForfeits(game);
    }
    // namePrograms puts the winning program in parentheses after the team name, because with sides
    // swapped a team name does not tell which program won.
    switch (game.outcome) {
    case Outcome::Won:
        return game.result.winnerName + (namePrograms ? " (" + winnerProgram(game) + ")" : "") + " won";
    case Outcome::Draw:
        return "draw";
    case Outcome::Stopped:
        return "stopped";
    case Outcome::Failed:
        return "failed: " + game.error;
    case Outcome::LoadFailed:
        return "not loaded: " + game.error;
    case Outcome::NotPlayed:
        break;
    }
    return "not played";
}

// The short names used in the JSON "outcome" field; NotPlayed and any unlisted value give "not
// played".
const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Won:
        return "won";
    case Outcome::Draw:
        return "draw";
    case Outcome::Stopped:
        return "stopped";
    case Outcome::Failed:
        return "failed";
    case Outcome::LoadFailed:
        return "not loaded";
    case Outcome::NotPlayed:
        break;
    }
    return "not played";
}

// Only games that actually ran have a turn count: the table shows "-" for the others and the JSON
// leaves out "turns" and "forfeits".
bool hasTurns(const TournamentGame& game)
{
    return game.outcome != Outcome::NotPlayed && game.outcome != Outcome::LoadFailed;
}

// With sides swapped, every game says which way round it was played and
// which program won.
std::string gameJson(const TournamentGame& game, bool withFile, bool swapSides)
{
    // "winner" appears only for a won game, and "winnerProgram" only when sides are swapped as
    // well. "error" appears whenever the game has an error text, whatever its outcome.
    std::string json = "{";
    if (withFile)
        json += "\"gameFile\": " + jsonString(game.gameFile) + ", ";
    json += "\"seed\": " + std::to_string(game.seed);
    if (swapSides)
        json += std::string(", \"sidesSwapped\": ") + (game.sidesSwapped ? "true" : "false");
    json += std::string(", \"outcome\": \"") + outcomeName(game.outcome) + "\"";
    if (game.outcome == Outcome::Won)
        json += ", \"winner\": " + jsonString(game.result.winnerName);
    if (game.outcome == Outcome::Won && swapSides)
        json += ", \"winnerProgram\": " + jsonString(winnerProgram(game));
    if (hasTurns(game))
        json += ", \"turns\": " + std::to_string(game.result.turns);
    if (!game.error.empty())
        json += ", \"error\": " + jsonString(game.error);
    if (hasTurns(game) && !game.result.forfeits.empty()) {
        json += ", \"forfeits\": [";
        for (std::size_t f = 0; f < game.result.forfeits.size(); ++f) {
            const krellix::TeamForfeit& forfeit = game.result.forfeits[f];
            // The separator goes before every element but the first.
            json += (f ? ", " : "") + std::string("{\"team\": ") + jsonString(forfeit.teamName) +
                    ", \"program\": " + jsonString(forfeit.program) + ", \"turn\": " + std::to_string(forfeit.turn) +
                    ", \"cause\": " + jsonString(forfeit.cause) + "}";
        }
        json += "]";
    }
    return json + "}";
}

// A team can be listed with zero forfeits, so the column and JSON key appear only when at least
// one count is positive.
bool anyForfeits(const TournamentStanding& standing)
{
    return std::any_of(standing.forfeits.begin(), standing.forfeits.end(),
                       [](const std::pair<std::string, int>& forfeits) { return forfeits.second > 0; });
}

// With sides swapped, wins per program come first and the teams are the sides.
void printStanding(std::ostream& out, const TournamentStanding& standing, bool sidesSwapped)
{
    out << "\n" << standing.gameFile << "\n";
    // Each entry pairs a heading with a pointer into standing, so standing must outlive the loop
    // below.
    std::vector<std::pair<std::string, const std::vector<std::pair<std::string, int>>*>> tables;
    if (sidesSwapped)
        tables = {{"Program", &standing.programWins}, {"Side", &standing.wins}};
    else
        tables = {{"Team", &standing.wins}};
    // Widths start from the fixed labels and grow to the longest name and count; team "Blue" with
    // 1234 wins gives a name width of 6 ("Failed") and a count width of 4.
    std::size_t nameWidth = std::string("Failed").size();
    std::size_t countWidth = std::string("Wins").size();
    for (const auto& table : tables) {
        nameWidth = std::max(nameWidth, table.first.size());
        for (const auto& wins : *table.second) {
            nameWidth = std::max(nameWidth, wins.first.size());
            countWidth = std::max(countWidth, std::to_string(wins.second).size());
        }
    }
    // Draws and failures share the count column, so their digits widen it too.
    countWidth = std::max({countWidth, std::to_string(standing.draws).size(), std::to_string(standing.failed).size()});

    // The column of forfeits shows only where a team forfeited, on the
    // table of teams (or sides).
    const bool showForfeits = anyForfeits(standing);
    for (const auto& table : tables) {
        // The forfeit column goes only on the table whose list is standing.wins, found by
        // comparing addresses, not on the table of programs.
        const bool forfeitColumn = showForfeits && table.second == &standing.wins;
        out << "  " << padRight(table.first, nameWidth) << "  " << padLeft("Wins", countWidth)
            << (forfeitColumn ? "  Forfeits" : "") << "\n";
        for (std::size_t t = 0; t < table.second->size(); ++t) {
            const auto& wins = (*table.second)[t];
            out << "  " << padRight(wins.first, nameWidth) << "  " << padLeft(std::to_string(wins.second), countWidth);
            if (forfeitColumn)
                out << "  " << padLeft(std::to_string(standing.forfeits[t].second), std::string("Forfeits").size());
            out << "\n";
        }
    }
    out << "  " << padRight("Draws", nameWidth) << "  " << padLeft(std::to_string(standing.draws), countWidth) << "\n";
    // Draws always get a row; Failed gets one only when a game failed.
    if (standing.failed > 0)
        out << "  " << padRight("Failed", nameWidth) << "  " << padLeft(std::to_string(standing.failed), countWidth)
            << "\n";
    // "-" when no game finished, so no average is taken over nothing.
    out << "  Average turns: " << (standing.finished > 0 ? fixed(standing.averageTurns, 1) : "-") << "\n";

    std::size_t seedWidth = std::string("Seed").size();
    std::size_t turnsWidth = std::string("Turns").size();
    for (const TournamentGame& game : standing.games) {
        seedWidth = std::max(seedWidth, std::to_string(game.seed).size());
        turnsWidth = std::max(turnsWidth, std::to_string(game.result.turns).size());
    }
    // "as given" is the longer of the two side labels, so it sets the column width.
    const std::size_t sidesWidth = std::string("as given").size();
    out << "  " << padLeft("Seed", seedWidth) << "  " << (sidesSwapped ? padRight("Sides", sidesWidth) + "  " : "")
        << padLeft("Turns", turnsWidth) << "  Outcome\n";
    for (const TournamentGame& game : standing.games)
        out << "  " << padLeft(std::to_string(game.seed), seedWidth) << "  "
            << (sidesSwapped ? padRight(game.sidesSwapped ? "swapped" : "as given", sidesWidth) + "  " : "")
            << padLeft(hasTurns(game) ? std::to_string(game.result.turns) : "-", turnsWidth) << "  "
            << describeOutcome(game, sidesSwapped) << "\n";
}

} // namespace

void printTournament(std::ostream& out, const TournamentReport& report)
{
    printTournamentHeader(out, report);
    printTournamentTables(out, report);
}

void printTournamentHeader(std::ostream& out, const TournamentReport& report)
{
    const krellix::TournamentSettings& settings = report.settings;
    // "game" or "games" follows the count.
    out << "Tournament: " << settings.gamesPerFile << (settings.gamesPerFile == 1 ? " game" : " games")
        << " of each description, seeds " << settings.firstSeed << " to " << lastSeed(settings)
        << (settings.swapSides ? ", every seed from both sides" : "") << ", at most " << settings.maxTurns
        << " turns a game\n";
}

void printTournamentTables(std::ostream& out, const TournamentReport& report)
{
    const krellix::TournamentSettings& settings = report.settings;
    // The interruption note comes before the tables, whose unplayed games then show as not played.
    if (report.interrupted)
        out << "Interrupted: games in progress were stopped and the rest not played\n";
    for (const TournamentStanding& standing : krellix::Tournament::summarize(report.games))
        printStanding(out, standing, settings.swapSides);
    // The hint names --swap-sides only for a tournament that swapped sides.
    out << "\nReplay a game with: krellix-run --seed SEED " << (settings.swapSides ? "[--swap-sides] " : "")
        << "GAME_FILE\n";
    out.flush();
}

// "swapSides" is written only when true; the other top-level keys are always there.
void printTournamentJson(std::ostream& out, const TournamentReport& report)
{
    const krellix::TournamentSettings& settings = report.settings;
    out << "{\n"
        << "  \"gamesPerDescription\": " << settings.gamesPerFile << ",\n"
        << "  \"firstSeed\": " << settings.firstSeed << ",\n"
        << "  \"lastSeed\": " << lastSeed(settings) << ",\n"
        << "  \"maxTurns\": " << settings.maxTurns << ",\n"
        << (settings.swapSides ? "  \"swapSides\": true,\n" : "")
        << "  \"interrupted\": " << (report.interrupted ? "true" : "false") << ",\n"
        << "  \"descriptions\": [";
    const std::vector<TournamentStanding> standings = krellix::Tournament::summarize(report.games);
    for (std::size_t d = 0; d < standings.size(); ++d) {
        const TournamentStanding& standing = standings[d];
        out << (d ? ",\n" : "\n") << "    {\n"
            << "      \"gameFile\": " << jsonString(standing.gameFile) << ",\n"
            << "      \"wins\": [";
        for (std::size_t t = 0; t < standing.wins.size(); ++t)
            out << (t ? ", " : "") << "{\"team\": " << jsonString(standing.wins[t].first)
                << ", \"wins\": " << standing.wins[t].second << "}";
        out << "],\n";
        if (anyForfeits(standing)) {
            out << "      \"forfeits\": [";
            for (std::size_t t = 0; t < standing.forfeits.size(); ++t)
                out << (t ? ", " : "") << "{\"team\": " << jsonString(standing.forfeits[t].first)
                    << ", \"forfeits\": " << standing.forfeits[t].second << "}";
            out << "],\n";
        }
        if (settings.swapSides) {
            out << "      \"programWins\": [";
            for (std::size_t p = 0; p < standing.programWins.size(); ++p)
                out << (p ? ", " : "") << "{\"program\": " << jsonString(standing.programWins[p].first)
                    << ", \"wins\": " << standing.programWins[p].second << "}";
            out << "],\n";
        }
        out << "      \"draws\": " << standing.draws << ",\n"
            << "      \"failed\": " << standing.failed << ",\n"
            << "      \"averageTurns\": " << (standing.finished > 0 ? fixed(standing.averageTurns, 2) : "null") << ",\n"
            << "      \"games\": [";
        for (std::size_t g = 0; g < standing.games.size(); ++g)
            out << (g ? ",\n" : "\n") << "        " << gameJson(standing.games[g], false, settings.swapSides);
        // An empty array closes on its own line as "[]"; a filled one closes on a separate
        // indented line.
        out << (standing.games.empty() ? "]\n" : "\n      ]\n") << "    }";
    }
    out << (standings.empty() ? "]\n" : "\n  ]\n") << "}\n";
    out.flush();
}

// "sides swapped" follows game.sidesSwapped alone; the swapSides argument only decides whether the
// winning program is named.
std::string describeEndedGame(const TournamentGame& game, bool swapSides)
{
    std::string line = "Ended: " + game.gameFile + ", seed " + std::to_string(game.seed);
    if (game.sidesSwapped)
        line += ", sides swapped";
    if (hasTurns(game))
        line += ", " + std::to_string(game.result.turns) + (game.result.turns == 1 ? " turn" : " turns");
    return line + ": " + describeOutcome(game, swapSides);
}

// The file name is included because each such line stands alone in the results file.
std::string endedGameJson(const TournamentGame& game, bool swapSides)
{
    return gameJson(game, true, swapSides);
}

} // namespace runner
