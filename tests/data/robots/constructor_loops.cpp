/*
 * Spins forever while the library loads, so execute is never reached.
 */
#include "Hostile.h"

__attribute__((constructor)) static void neverFinish()
{
    for (volatile int spin = 0;; spin = spin + 1) {
    }
}

HOSTILE_ROBOT(controller->moveAt(krellix::DIR_W))
