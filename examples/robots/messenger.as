// Messages: a robot that sees a base it can take calls the team to it; a
// robot that has nothing in view follows the first call it hears and passes
// it on, so the call travels further than one robot can transmit.
//
// Message layout: [0] = 1 for a call, [1] = column, [2] = row of the target.

void call(RobotController& c, const Coord &in target)
{
    Message@ message = c.getOwnMessage();
    message.clear();
    message.write(0, 1);
    message.write(1, target.getX());
    message.write(2, target.getY());
    c.transmit();
}

void execute(RobotController& c)
{
    for (int i = 0; i < c.getNumOfBasesInView(); i++) {
        const Base@ base = c.getBaseInView(i);
        if (!base.isEnemy() && !base.isNeutral())
            continue;
        if (base.isInShootRange() && c.canShoot())
            c.shootAt(base.getCoord());
        else
            c.moveTo(base.getCoord());
        call(c, base.getCoord());
        return;
    }

    for (int i = 0; i < c.getNumOfMessages(); i++) {
        const Message@ heard = c.getMessage(i);
        if (heard.read(0) != 1)
            continue;
        Coord target(heard.read(1), heard.read(2));
        c.moveTo(target);
        c.getOwnMessage().copy(heard);
        c.transmit();
        return;
    }

    c.moveAt(rand() % 6 + 1);
}
