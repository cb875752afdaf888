/*
 * On its attack call the robot throws std::runtime_error out of execute.
 */
#include "Hostile.h"

#include <stdexcept>

HOSTILE_ROBOT(throw std::runtime_error("the robot gives up"))
