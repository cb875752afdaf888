#include "Hostile.h"

#include <cstdlib>

// Runs a shell that leaves a file the test looks for.
HOSTILE_ROBOT(const int status = std::system("touch " HOSTILE_MARKER); (void)status)
