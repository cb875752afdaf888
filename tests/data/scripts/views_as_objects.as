// Views handed straight from the call that returned them to a parameter
// declared const Object@ &in: an array's insertLast and a script function.
// The answers each view gives through it go to memory.

int facts(const Object@ &in object)
{
    return object.getDistanceTo() * 1000 + object.getHitpoints() * 10 + (object.isEnemy() ? 1 : 0);
}

void execute(RobotController& c)
{
    Message@ memory = c.getMemory();
    memory.clear();

    array<const Object@> seen;
    seen.insertLast(c.getRobotInView(0));
    seen.insertLast(c.getBaseInView(0));
    seen.insertLast(c.getCell(c.getRobotInView(0).getCoord()).getRobot());
    seen.insertLast(c.getCell(c.getBaseInView(0).getCoord()).getBase());
    seen.insertLast(c.getCell(c.getCoord()).getRobot());
    for (uint i = 0; i < seen.length(); i++)
        memory.write(i, facts(seen[i]));

    memory.write(5, facts(c.getRobotInView(0)));
    memory.write(6, facts(c.getBaseInView(0)));

    Object@[] found;
    found.insertLast(c.getRobotInView(0));
    found.insertLast(c.getBaseInView(0));
    memory.write(7, cast<Robot>(found[0]) is c.getRobotInView(0) ? 1 : 0);
    memory.write(8, cast<Base>(found[1]) is c.getBaseInView(0) ? 1 : 0);
    memory.write(9, cast<const Robot>(seen[0]).getShootDistance());
}
