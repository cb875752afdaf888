/*
 * Derives from a definition's fields what the league needs: its schedule and game count, whether
 * it fits the size limits, a unique team name for each program, and the game description text for
 * one scheduled game.
 */
#include "league/LeagueDefinition.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace league {

LeagueSchedule LeagueDefinition::schedule() const
{
    return LeagueSchedule(programs.size(), maps.size(), seedsPerPairing, firstSeed);
}

std::uint64_t LeagueDefinition::getGameCount() const
{
    return LeagueSchedule::countGames(programs.size(), maps.size(), seedsPerPairing);
}

std::string LeagueDefinition::checkSize() const
{
    if (programs.size() > MAX_PROGRAMS)
        return "A league has at most " + std::to_string(MAX_PROGRAMS) + " programs, not " +
               std::to_string(programs.size());
    // Counted in floating point: the product of untrusted counts may not fit.
    const double games = static_cast<double>(programs.size()) * (programs.size() - 1) * maps.size() * seedsPerPairing;
    if (games > static_cast<double>(MAX_GAMES)) {
        char count[32];
        // Printed without decimals so the whole count shows: 1000 programs on 200 maps with one
        // seed give 199800000 games, which is over the limit.
        std::snprintf(count, sizeof count, "%.0f", games);
        return "A league has at most " + std::to_string(MAX_GAMES) + " games, not " + count;
    }
    return "";
}

std::vector<std::string> LeagueDefinition::teamNames() const
{
    std::vector<std::string> names;
    for (const std::string& program : programs) {
        const std::size_t slash = program.find_last_of("/\\");
        std::string name = program.substr(slash == std::string::npos ? 0 : slash + 1);
        // The name is cut at the first dot of the file name, so "bots/alpha.v2.so" gives "alpha".
        // With no dot, find returns npos and the whole name stays.
        name = name.substr(0, name.find('.'));
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
                c = '_';
        // A name like ".so" is empty after the cut and becomes "team".
        if (name.empty())
            name = "team";
        const std::string base = name;
        // Suffixes climb until one is free, checked against every name so far: a second "alpha"
        // becomes "alpha-2" and a third "alpha-3".
        for (int suffix = 2; std::find(names.begin(), names.end(), name) != names.end(); ++suffix)
            name = base + "-" + std::to_string(suffix);
        names.push_back(name);
    }
    return names;
}

std::string LeagueDefinition::describe(const ScheduledGame& game, const std::vector<std::string>& names) const
{
    std::string text;
    if (!configFile.empty())
        text += "config " + configFile + "\n";
    // Names and programs are both indexed by program position. game.first is written first, which
    // makes it side 0.
    text += "team " + names[game.first] + " " + programs[game.first] + "\n";
    text += "team " + names[game.second] + " " + programs[game.second] + "\n";
    text += maps[game.map].statement() + "\n";
    return text;
}

bool LeagueDefinition::operator==(const LeagueDefinition& other) const
{
    return programs == other.programs && excluded == other.excluded && maps == other.maps &&
           configFile == other.configFile && seedsPerPairing == other.seedsPerPairing && firstSeed == other.firstSeed &&
           maxTurns == other.maxTurns && fingerprint == other.fingerprint;
}

} // namespace league
