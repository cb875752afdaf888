// Memory: scripts keep nothing between turns but the robot's memory buffer.
// This robot walks a hexagon: a few steps in one heading, then turns
// clockwise. It remembers its heading and the steps taken in that heading.

// Memory slots, and the length of a side.
enum Patrol { HEADING = 0, STEPS = 1, SIDE = 3 }

void execute(RobotController& c)
{
    Message@ memory = c.getMemory();
    int heading = memory.read(HEADING);
    int steps = memory.read(STEPS);
    if (heading < 1 || heading > 6)
        heading = 2;
    if (steps >= SIDE) {
        heading = heading % 6 + 1;
        steps = 0;
    }
    if (c.canMoveAt(heading)) {
        c.moveAt(heading);
        steps++;
    }
    memory.write(HEADING, heading);
    memory.write(STEPS, steps);

    for (int i = 0; i < c.getNumOfRobotsInView(); i++) {
        const Robot@ robot = c.getRobotInView(i);
        if (robot.isEnemy() && c.canShootAt(robot.getCoord())) {
            c.shootAt(robot.getCoord());
            break;
        }
    }
}
