// Cells and casts: the robot looks at every cell it can see, collects what
// stands there as plain Object handles, then casts each back to a Robot or a
// Base to pick a target: the weakest enemy robot in range, else a base in
// range that is not its team's, else it walks towards the nearest thing found.

void execute(RobotController& c)
{
    Coord here = c.getCoord();
    int reach = c.getViewDistance();
    Object@[] found;
    for (int dx = -reach; dx <= reach; dx++) {
        for (int dy = -reach; dy <= reach; dy++) {
            Coord at = here.plus(Coord(dx, dy));
            if (!c.cellExists(at) || at.distanceTo(here) == 0)
                continue;
            Cell@ cell = c.getCell(at);
            if (cell.isRobotHere())
                found.insertLast(cell.getRobot());
            else if (cell.isBaseHere())
                found.insertLast(cell.getBase());
        }
    }

    const Robot@ weakest = null;
    const Base@ base = null;
    const Object@ nearest = null;
    for (uint i = 0; i < found.length(); i++) {
        const Object@ object = found[i];
        if (!object.isEnemy() && !object.isNeutral())
            continue;
        if (nearest is null || object.getDistanceTo() < nearest.getDistanceTo())
            @nearest = object;
        if (!object.isInShootRange())
            continue;
        const Robot@ robot = cast<const Robot>(object);
        if (robot !is null) {
            if (weakest is null || robot.getHitpoints() < weakest.getHitpoints())
                @weakest = robot;
        } else if (base is null) {
            @base = cast<const Base>(object);
        }
    }

    if (weakest !is null && c.canShoot())
        c.shootAt(weakest.getCoord());
    else if (base !is null && c.canShoot())
        c.shootAt(base.getCoord());
    else if (nearest !is null)
        c.moveTo(nearest.getCoord());
    else
        c.moveAt(rand() % 6 + 1);
}
