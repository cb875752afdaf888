/*
 * Refuses robot-by-robot calls; the turn plays such programs through startTeam instead.
 */
#include "krellix/TeamBatchProgram.h"

#include <stdexcept>

namespace krellix {

void TeamBatchProgram::execute(RobotController*)
{
    throw std::logic_error("this program runs a team at a time through the turn");
}

} // namespace krellix
