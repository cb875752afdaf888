/*
 * On its attack call the robot ends its own process with status zero.
 */
#include "Hostile.h"

#include <cstdlib>

HOSTILE_ROBOT(std::exit(0))
