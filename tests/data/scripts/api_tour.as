// Uses every operation scripts are given; memory slots carry the results for the test.
// Each view's facts are written through its own type, so that every binding is called.

void writeObjectFacts(Message@ m, int at, const Object@ o)
{
    m.write(at + 0, o.getCoord().getX() * 1000 + o.getCoord().getY());
    m.write(at + 1, o.getTeamId());
    m.write(at + 2, o.isEnemy() ? 1 : 0);
    m.write(at + 3, o.isNeutral() ? 1 : 0);
    m.write(at + 4, o.getDistanceTo());
    m.write(at + 5, o.isInViewRange() ? 1 : 0);
    m.write(at + 6, o.isInShootRange() ? 1 : 0);
    m.write(at + 7, o.isInTransmitRange() ? 1 : 0);
    m.write(at + 8, o.getHitpoints());
    m.write(at + 9, o.getMaxHitpoints());
}

void writeRobotFacts(Message@ m, int at, const Robot@ r)
{
    m.write(at + 0, r.getCoord().getX() * 1000 + r.getCoord().getY());
    m.write(at + 1, r.getTeamId());
    m.write(at + 2, r.isEnemy() ? 1 : 0);
    m.write(at + 3, r.isNeutral() ? 1 : 0);
    m.write(at + 4, r.getDistanceTo());
    m.write(at + 5, r.isInViewRange() ? 1 : 0);
    m.write(at + 6, r.isInShootRange() ? 1 : 0);
    m.write(at + 7, r.isInTransmitRange() ? 1 : 0);
    m.write(at + 8, r.getHitpoints());
    m.write(at + 9, r.getMaxHitpoints());
    m.write(at + 10, r.getWeaponCooldown());
    m.write(at + 11, r.getMaxWeaponCooldown());
    m.write(at + 12, r.getViewDistance());
    m.write(at + 13, r.getShootDistance());
    m.write(at + 14, r.getTransmitDistance());
    m.write(at + 15, r.canShoot() ? 1 : 0);
}

void writeBaseFacts(Message@ m, int at, const Base@ b)
{
    m.write(at + 0, b.getCoord().getX() * 1000 + b.getCoord().getY());
    m.write(at + 1, b.getTeamId());
    m.write(at + 2, b.isEnemy() ? 1 : 0);
    m.write(at + 3, b.isNeutral() ? 1 : 0);
    m.write(at + 4, b.getDistanceTo());
    m.write(at + 5, b.isInViewRange() ? 1 : 0);
    m.write(at + 6, b.isInShootRange() ? 1 : 0);
    m.write(at + 7, b.isInTransmitRange() ? 1 : 0);
    m.write(at + 8, b.getHitpoints());
    m.write(at + 9, b.getMaxHitpoints());
    m.write(at + 10, b.getConstructionCooldown());
    m.write(at + 11, b.getMaxConstructionCooldown());
    m.write(at + 12, b.isActive() ? 1 : 0);
}

void writeControllerFacts(Message@ m, int at, RobotController& c)
{
    m.write(at + 0, c.getCoord().getX() * 1000 + c.getCoord().getY());
    m.write(at + 1, c.getTeamId());
    m.write(at + 2, c.isEnemy() ? 1 : 0);
    m.write(at + 3, c.isNeutral() ? 1 : 0);
    m.write(at + 4, c.getDistanceTo());
    m.write(at + 5, c.isInViewRange() ? 1 : 0);
    m.write(at + 6, c.isInShootRange() ? 1 : 0);
    m.write(at + 7, c.isInTransmitRange() ? 1 : 0);
    m.write(at + 8, c.getHitpoints());
    m.write(at + 9, c.getMaxHitpoints());
    m.write(at + 10, c.getWeaponCooldown());
    m.write(at + 11, c.getMaxWeaponCooldown());
    m.write(at + 12, c.getViewDistance());
    m.write(at + 13, c.getShootDistance());
    m.write(at + 14, c.getTransmitDistance());
    m.write(at + 15, c.canShoot() ? 1 : 0);
}

void execute(RobotController& c)
{
    Message@ memory = c.getMemory();
    memory.clear();

    Coord a(3, 4);
    memory.write(0, a.getX());
    memory.write(1, a.getY());
    memory.write(2, a.getCol());
    memory.write(3, a.getRow());
    Coord sum = Coord(1, 2).plus(Coord(10, 20));
    memory.write(4, sum.getX());
    memory.write(5, sum.getY());
    memory.write(6, Coord().atDirection(2).getX());
    memory.write(7, Coord().distanceTo(Coord(2, -1)));
    memory.write(8, Coord().directionTo(Coord(3, 0)));
    Coord assigned;
    assigned = Coord(7, 8);
    memory.write(9, assigned.getX() * 10 + assigned.getY());

    memory.write(10, c.getNumOfRobotsInView());
    memory.write(11, c.getNumOfBasesInView());
    memory.write(12, c.getNumOfMessages());
    const Message@ received = c.getMessage(0);
    memory.write(13, received.getSize() * 1000 + received.read(0));
    Message@ own = c.getOwnMessage();
    own.copy(received);
    own.write(1, 99);
    memory.write(14, own.read(0) * 100 + own.read(1));

    writeControllerFacts(memory, 30, c);
    writeRobotFacts(memory, 50, c.getRobotInView(0));
    writeBaseFacts(memory, 70, c.getBaseInView(0));
    writeObjectFacts(memory, 90, c.getBaseInView(0));

    Cell@ here = c.getCell(c.getCoord());
    memory.write(17, here.getRobot().getTeamId() + 10 * (here.isRobotHere() ? 1 : 0)
        + 100 * (here.isEmpty() ? 1 : 0) + 1000 * (here.isBaseHere() ? 1 : 0) + 10000 * here.getCoord().getX());
    const Base@ base = c.getBaseInView(0);
    Cell@ baseCell = c.getCell(base.getCoord());
    memory.write(18, baseCell.getBase().getHitpoints());
    memory.write(19, (c.cellExists(Coord(1000, 1000)) ? 1 : 0) + 10 * (c.cellExists(c.getCoord()) ? 1 : 0));

    const Robot@ enemy = c.getRobotInView(0);
    c.moveAt(3);
    memory.write(20, c.isMoving() ? 1 : 0);
    c.cancelMove();
    memory.write(21, c.isMoving() ? 1 : 0);
    memory.write(22, c.canMoveAt(2) ? 1 : 0);
    c.moveTo(base.getCoord());
    if (c.canShootAt(enemy.getCoord()))
        c.shootAt(enemy.getCoord());
    memory.write(23, c.isShooting() ? 1 : 0);
    c.cancelShoot();
    c.shootAt(enemy.getCoord());
    c.transmit();
    c.cancelTransmit();
    memory.write(24, c.isTransmitting() ? 1 : 0);
    c.transmit();

    memory.write(25, rand());
    int[] numbers = {1, 2, 3};
    string text = "tour " + numbers.length();
    print(text);
    print("");
}
