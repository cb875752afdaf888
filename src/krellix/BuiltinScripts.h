#pragma once

namespace krellix {

class RobotController;

// The two programs compiled into the application. They use nothing but the
// controller interface, exactly as a script or a native library would, and
// draw one number per call from the thread's generator.

// Walks at random; attacks the first base that is not its team's, else the first enemy robot.
void bot(RobotController* controller);

// Fights when its side outnumbers the enemy in view, retreats when outnumbered,
// and tells its team mates where the targets are; idle robots follow and relay
// the first report they received.
void smartbot(RobotController* controller);

} // namespace krellix
