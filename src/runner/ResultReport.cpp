/*
 * Writes a game's result as text: one line for how it ended, then one line per team and, when
 * there are any, one for neutral bases. After these come each forfeit's description and the seed.
 * The output is flushed at the end.
 */
#include "ResultReport.h"

#include <ostream>
#include <string>

namespace runner {

namespace {

std::string count(int value, const char* singular, const char* plural)
{
    // Only exactly 1 takes the singular, so 0 reads "0 turns".
    return std::to_string(value) + " " + (value == 1 ? singular : plural);
}

} // namespace

void printResult(std::ostream& out, const krellix::GameResult& result)
{
    const std::string turns = count(result.turns, "turn", "turns");
    // The checks are ordered: an error outranks a winner, a winner outranks a forfeited survivor,
    // and that outranks the turn limit. The last branch covers a game stopped otherwise.
    if (!result.error.empty())
        out << "Stopped on an error after " << turns << ": " << result.error << "\n";
    else if (result.hasWinner())
        out << "Winner: " << result.winnerName << " after " << turns << "\n";
    else if (result.survivorForfeited)
        out << "No winner after " << turns << ": only a team that forfeited has robots left\n";
    else if (result.turnLimitReached)
        out << "No winner after " << turns << " (turn limit reached)\n";
    else
        out << "No winner: stopped after " << turns << "\n";
    for (const krellix::GameResult::TeamResult& team : result.teams)
        out << "  " << team.name << " (team " << team.id << "): " << count(team.robots, "robot", "robots") << ", "
            << count(team.bases, "base", "bases") << "\n";
    // Omitted when there are no neutral bases.
    if (result.neutralBases > 0)
        out << "  neutral: " << count(result.neutralBases, "base", "bases") << "\n";
    for (const krellix::TeamForfeit& forfeit : result.forfeits)
        out << forfeit.describe() << "\n";
    out << "Seed: " << result.seed << "\n";
    out.flush();
}

} // namespace runner
