/*
 * On its attack call the robot passes 99, which is no named direction, to moveAt.
 */
#include "Hostile.h"

HOSTILE_ROBOT(controller->moveAt(99))
