/*
 * Shows a game's turn and each team's robot count on one terminal line while the game runs.
 * gameStarted keeps the team list and starts the redraw timer. gameUpdated redraws at most every
 * 200 ms, counting robots per team. gameFinished blanks the line.
 */
#include "ProgressLine.h"

#include <map>

namespace runner {

namespace {
// Redrawing the line every turn would cost more than a fast turn itself.
constexpr std::chrono::milliseconds REDRAW_INTERVAL(200);
} // namespace

ProgressLine::ProgressLine(std::FILE* out) : out(out) {}

void ProgressLine::gameStarted(const krellix::GameInitState& state)
{
    teams = state.getTeams();
    // Starting the timer here delays the first line by one interval, so short games never draw.
    lastShown = std::chrono::steady_clock::now();
}

void ProgressLine::gameUpdated(const krellix::GameState& state)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown < REDRAW_INTERVAL)
        return;
    lastShown = now;
    // robots[team.id] inserts 0 for a team with no robots left, so every team is listed.
    std::map<std::int32_t, int> robots;
    for (const krellix::RobotState& robot : state.getRobots())
        ++robots[robot.teamId];
    std::string line = "Turn " + std::to_string(state.getIteration()) + ", robots:";
    for (const krellix::TeamInfo& team : teams)
        line += " " + team.name + " " + std::to_string(robots[team.id]);
    const std::size_t width = line.size();
    // Pads a shorter line with spaces to cover what is left of the previous one. Example: 40
    // characters then 37 gives 3 spaces.
    if (width < shownWidth)
        line.append(shownWidth - width, ' ');
    shownWidth = width;
    std::fprintf(out, "\r%s", line.c_str());
    std::fflush(out);
}

void ProgressLine::gameFinished()
{
    if (shownWidth == 0)
        return;
    std::fprintf(out, "\r%s\r", std::string(shownWidth, ' ').c_str());
    std::fflush(out);
    shownWidth = 0;
}

} // namespace runner
