// Test fixture, not an example: a robot that walks one fixed way. Built twice
// with different headings and once without an entry point. Both walking
// builds export chosenHeading, which execute calls through the dynamic
// linker, so a library that picked up the other's symbol would walk wrong.
#include "krellix/RobotController.h"

extern "C" int chosenHeading()
{
    return PROBE_HEADING;
}

extern "C" void PROBE_ENTRY(krellix::RobotController* controller)
{
    controller->moveAt(chosenHeading());
}
