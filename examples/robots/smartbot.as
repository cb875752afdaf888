// The built-in smartbot written as a script: the same decisions in the same
// order, and the same single random draw per turn, so both play identical games.
// Every call into the game costs far more in a script than in C++, so it asks
// each question once: the counts are read once, and the robots in view are
// walked again only when there is an enemy among them.
//
// It fights when its side outnumbers the enemies in view and retreats when
// outnumbered, tells its team mates where the targets are, and an idle robot
// follows and relays the first report it received.

void attackTarget(RobotController& c, const Object@ target)
{
    Coord coord = target.getCoord();
    if (target.isInShootRange())
        c.shootAt(coord);
    else
        c.moveTo(coord);
}

void broadcastCoord(RobotController& c, const Coord &in coord)
{
    Message@ message = c.getOwnMessage();
    message.write(0, coord.getX());
    message.write(1, coord.getY());
    c.transmit();
}

void execute(RobotController& c)
{
    int robots = c.getNumOfRobotsInView();
    int enemies = 0;
    for (int i = 0; i < robots; i++)
        if (c.getRobotInView(i).isEnemy())
            enemies++;
    int friends = robots - enemies;
    c.moveAt(rand() % 7);

    for (int i = 0; enemies > 0 && i < robots; i++) {
        const Robot@ robot = c.getRobotInView(i);
        if (!robot.isEnemy())
            continue;
        Coord target = robot.getCoord();
        attackTarget(c, robot);
        if (friends > enemies)
            c.moveTo(target);
        else if (friends < enemies)
            c.moveAt(target.directionTo(c.getCoord()));
        broadcastCoord(c, target);
    }

    int bases = c.getNumOfBasesInView();
    for (int i = 0; i < bases; i++) {
        const Base@ base = c.getBaseInView(i);
        if (!base.isEnemy() && !base.isNeutral())
            continue;
        Coord target = base.getCoord();
        attackTarget(c, base);
        if (friends > 1)
            c.moveTo(target);
        broadcastCoord(c, target);
    }

    if (c.isShooting())
        return;
    if (c.getNumOfMessages() <= 0)
        return;
    const Message@ message = c.getMessage(0);
    c.moveTo(Coord(message.read(0), message.read(1)));
    if (c.isTransmitting())
        return;
    c.getOwnMessage().copy(message);
    c.transmit();
}
