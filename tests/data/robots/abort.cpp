/*
 * On its attack call the robot ends its own process with std::abort.
 */
#include "Hostile.h"

#include <cstdlib>

HOSTILE_ROBOT(std::abort())
