/*
 * Words a forfeit as the team's description, then the turn and cause.
 */
#include "krellix/TeamForfeit.h"

#include "krellix/Team.h"

namespace krellix {

std::string TeamForfeit::describe() const
{
    return Team::describe(teamName, program) + " forfeited in turn " + std::to_string(turn) + ": " + cause;
}

} // namespace krellix
