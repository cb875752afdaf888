/*
 * On its attack call the robot enters a loop that never ends.
 */
#include "Hostile.h"

HOSTILE_ROBOT(for (volatile int spin = 0;; spin = spin + 1){})
