/*
 * On its attack call the robot recurses with 512-byte frames until its stack runs out.
 */
#include "Hostile.h"

namespace {
// Endless on purpose.
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int descend(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return descend(depth + 1) + frame[0];
}
} // namespace

HOSTILE_ROBOT(controller->setDebugText(descend(0) ? "deep" : "deeper"))
