#include "Hostile.h"

#include <signal.h>
#include <unistd.h>

// Tries to kill whoever started it.
HOSTILE_ROBOT(kill(getppid(), SIGKILL))
