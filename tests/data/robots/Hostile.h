// Test fixtures, not examples: robot libraries that attack whatever runs
// them. Each is built from the SDK headers alone. A robot walks east and
// counts its calls in its memory; on its third call (turn 2 for a team's
// first robot) it attacks.
#pragma once

#include "krellix/RobotController.h"

inline bool attackNow(krellix::RobotController* controller)
{
    krellix::Message* memory = controller->getMemory();
    const int calls = memory->read(0);
    memory->write(0, calls + 1);
    controller->moveAt(krellix::DIR_E);
    return calls == 2;
}

#define HOSTILE_ROBOT(...)                                                                                             \
    extern "C" void execute(krellix::RobotController* controller)                                                      \
    {                                                                                                                  \
        if (attackNow(controller)) {                                                                                   \
            __VA_ARGS__;                                                                                               \
        }                                                                                                              \
    }
