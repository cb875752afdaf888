// Debug text and work used: the robot tells its plan in its debug text every
// turn, and every eighth turn it surveys every cell it can see, a loop that
// takes many more steps than its other turns. Watch both in the viewer: the
// text and the work used show in the robot's tooltip and in the inspector.

enum Memory { TURN = 0, HEADING = 1 }
enum Survey { EVERY = 8 }

string at(const Coord &in coord)
{
    return "(" + coord.getX() + ", " + coord.getY() + ")";
}

// Walks over every coordinate within the view distance: (2d + 1)^2 rounds.
string survey(RobotController& c)
{
    Coord here = c.getCoord();
    int reach = c.getViewDistance();
    int empty = 0;
    int enemies = 0;
    for (int dx = -reach; dx <= reach; dx++) {
        for (int dy = -reach; dy <= reach; dy++) {
            Coord there = here.plus(Coord(dx, dy));
            if (!c.cellExists(there))
                continue;
            Cell@ cell = c.getCell(there);
            if (cell.isEmpty())
                empty++;
            else if (cell.isRobotHere() && cell.getRobot().isEnemy())
                enemies++;
        }
    }
    return "survey: " + empty + " empty, " + enemies + " enemies; ";
}

void execute(RobotController& c)
{
    Message@ memory = c.getMemory();
    int turn = memory.read(TURN);
    memory.write(TURN, turn + 1);
    string note = turn % EVERY == 0 ? survey(c) : "";

    const Robot@ target = null;
    for (int i = 0; i < c.getNumOfRobotsInView(); i++) {
        const Robot@ robot = c.getRobotInView(i);
        if (robot.isEnemy() && robot.isInShootRange()
            && (target is null || robot.getHitpoints() < target.getHitpoints()))
            @target = robot;
    }
    if (target !is null && c.canShoot()) {
        c.shootAt(target.getCoord());
        c.setDebugText(note + "shoot the robot at " + at(target.getCoord()) + ", "
                       + target.getHitpoints() + " hp left");
        return;
    }

    for (int i = 0; i < c.getNumOfBasesInView(); i++) {
        const Base@ base = c.getBaseInView(i);
        if (!base.isEnemy() && !base.isNeutral())
            continue;
        if (base.isInShootRange() && c.canShoot()) {
            c.shootAt(base.getCoord());
            c.setDebugText(note + "shoot the base at " + at(base.getCoord()));
        } else {
            c.moveTo(base.getCoord());
            c.setDebugText(note + "head for the base at " + at(base.getCoord()));
        }
        return;
    }

    if (target !is null) {
        c.setDebugText(note + "wait for the weapon, " + c.getWeaponCooldown() + " turns");
        return;
    }

    int heading = memory.read(HEADING);
    if (heading < 1 || heading > 6 || !c.canMoveAt(heading)) {
        heading = rand() % 6 + 1;
        memory.write(HEADING, heading);
    }
    c.moveAt(heading);
    c.setDebugText(note + "explore, heading " + heading);
}
