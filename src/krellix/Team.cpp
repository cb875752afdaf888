/*
 * Builds a team with its own fresh robot and base configurations, words its name for messages and
 * trades programs between two teams.
 */
#include "krellix/Team.h"

#include <utility>

namespace krellix {

Team::Team(std::int32_t id, std::string name, Script* script)
    : id(id), name(std::move(name)), script(script), robotConfig(std::make_shared<RobotConfig>()),
      baseConfig(std::make_shared<BaseConfig>())
{
}

std::string Team::describe(const std::string& name, const std::string& programName)
{
    // An empty program string drops the parentheses.
    return "Team " + name + (programName.empty() ? "" : " (" + programName + ")");
}

void Team::exchangeProgramWith(Team& other)
{
    std::swap(script, other.script);
    std::swap(programName, other.programName);
}

} // namespace krellix
