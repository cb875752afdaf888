/*
 * Exits with status 3 while the library loads, before execute can run.
 */
#include "Hostile.h"

#include <cstdlib>

__attribute__((constructor)) static void leaveAtOnce()
{
    std::exit(3);
}

HOSTILE_ROBOT(controller->moveAt(krellix::DIR_W))
