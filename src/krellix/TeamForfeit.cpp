#include "krellix/TeamForfeit.h"

namespace krellix {

std::string TeamForfeit::describe() const
{
    return "Team " + teamName + " (" + program + ") forfeited in turn " + std::to_string(turn) + ": " + cause;
}

} // namespace krellix
