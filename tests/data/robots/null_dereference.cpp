/*
 * On its attack call the robot writes through a null pointer.
 */
#include "Hostile.h"

HOSTILE_ROBOT(*static_cast<volatile int*>(nullptr) = 1)
