#include "TournamentReport.h"

#include "Json.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace runner {

namespace {

using krellix::TournamentGame;
using krellix::TournamentStanding;
using Outcome = krellix::TournamentGame::Outcome;

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string padLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::uint32_t lastSeed(const krellix::TournamentSettings& settings)
{
    return settings.firstSeed + static_cast<std::uint32_t>(settings.gamesPerFile - 1);
}

std::string describeOutcome(const TournamentGame& game)
{
    switch (game.outcome) {
    case Outcome::Won:
        return game.result.winnerName + " won";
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

bool hasTurns(const TournamentGame& game)
{
    return game.outcome != Outcome::NotPlayed && game.outcome != Outcome::LoadFailed;
}

void printStanding(std::ostream& out, const TournamentStanding& standing)
{
    out << "\n" << standing.gameFile << "\n";
    std::size_t nameWidth = std::string("Failed").size();
    for (const auto& wins : standing.wins)
        nameWidth = std::max(nameWidth, wins.first.size());
    std::size_t countWidth = std::string("Wins").size();
    for (const auto& wins : standing.wins)
        countWidth = std::max(countWidth, std::to_string(wins.second).size());
    countWidth = std::max({countWidth, std::to_string(standing.draws).size(), std::to_string(standing.failed).size()});

    out << "  " << padRight("Team", nameWidth) << "  " << padLeft("Wins", countWidth) << "\n";
    for (const auto& wins : standing.wins)
        out << "  " << padRight(wins.first, nameWidth) << "  " << padLeft(std::to_string(wins.second), countWidth)
            << "\n";
    out << "  " << padRight("Draws", nameWidth) << "  " << padLeft(std::to_string(standing.draws), countWidth) << "\n";
    if (standing.failed > 0)
        out << "  " << padRight("Failed", nameWidth) << "  " << padLeft(std::to_string(standing.failed), countWidth)
            << "\n";
    out << "  Average turns: " << (standing.finished > 0 ? fixed(standing.averageTurns, 1) : "-") << "\n";

    std::size_t seedWidth = std::string("Seed").size();
    std::size_t turnsWidth = std::string("Turns").size();
    for (const TournamentGame& game : standing.games) {
        seedWidth = std::max(seedWidth, std::to_string(game.seed).size());
        turnsWidth = std::max(turnsWidth, std::to_string(game.result.turns).size());
    }
    out << "  " << padLeft("Seed", seedWidth) << "  " << padLeft("Turns", turnsWidth) << "  Outcome\n";
    for (const TournamentGame& game : standing.games)
        out << "  " << padLeft(std::to_string(game.seed), seedWidth) << "  "
            << padLeft(hasTurns(game) ? std::to_string(game.result.turns) : "-", turnsWidth) << "  "
            << describeOutcome(game) << "\n";
}

} // namespace

void printTournament(std::ostream& out, const TournamentReport& report)
{
    const krellix::TournamentSettings& settings = report.settings;
    out << "Tournament: " << settings.gamesPerFile << (settings.gamesPerFile == 1 ? " game" : " games")
        << " of each description, seeds " << settings.firstSeed << " to " << lastSeed(settings) << ", at most "
        << settings.maxTurns << " turns a game\n";
    if (report.interrupted)
        out << "Interrupted: games in progress were stopped and the rest not played\n";
    for (const TournamentStanding& standing : krellix::Tournament::summarize(report.games))
        printStanding(out, standing);
    out << "\nReplay a game with: krellix-run --seed SEED GAME_FILE\n";
    out.flush();
}

void printTournamentJson(std::ostream& out, const TournamentReport& report)
{
    const krellix::TournamentSettings& settings = report.settings;
    out << "{\n"
        << "  \"gamesPerDescription\": " << settings.gamesPerFile << ",\n"
        << "  \"firstSeed\": " << settings.firstSeed << ",\n"
        << "  \"lastSeed\": " << lastSeed(settings) << ",\n"
        << "  \"maxTurns\": " << settings.maxTurns << ",\n"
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
        out << "],\n"
            << "      \"draws\": " << standing.draws << ",\n"
            << "      \"failed\": " << standing.failed << ",\n"
            << "      \"averageTurns\": " << (standing.finished > 0 ? fixed(standing.averageTurns, 2) : "null") << ",\n"
            << "      \"games\": [";
        for (std::size_t g = 0; g < standing.games.size(); ++g) {
            const TournamentGame& game = standing.games[g];
            out << (g ? ",\n" : "\n") << "        {\"seed\": " << game.seed << ", \"outcome\": \""
                << outcomeName(game.outcome) << "\"";
            if (game.outcome == Outcome::Won)
                out << ", \"winner\": " << jsonString(game.result.winnerName);
            if (hasTurns(game))
                out << ", \"turns\": " << game.result.turns;
            if (!game.error.empty())
                out << ", \"error\": " << jsonString(game.error);
            out << "}";
        }
        out << (standing.games.empty() ? "]\n" : "\n      ]\n") << "    }";
    }
    out << (standings.empty() ? "]\n" : "\n  ]\n") << "}\n";
    out.flush();
}

} // namespace runner
