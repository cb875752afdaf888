// Casts between the views, each result a flag in memory.
void execute(RobotController& c)
{
    Message@ memory = c.getMemory();
    memory.clear();

    Object@ baseAsObject = c.getBaseInView(0);
    memory.write(0, cast<Robot>(baseAsObject) is null ? 1 : 0);
    memory.write(1, cast<Base>(baseAsObject) is c.getBaseInView(0) ? 1 : 0);

    const Object@ robotAsObject = c.getRobotInView(0);
    memory.write(2, cast<const Robot>(robotAsObject) is c.getRobotInView(0) ? 1 : 0);
    memory.write(3, cast<const Base>(robotAsObject) is null ? 1 : 0);

    Robot@ seen = c.getRobotInView(0);
    memory.write(4, cast<RobotController>(seen) is null ? 1 : 0);
    Robot@ self = c;
    memory.write(5, cast<RobotController>(self) is c ? 1 : 0);
    const Robot@ constSelf = c;
    memory.write(6, cast<const RobotController>(constSelf) is c ? 1 : 0);

    Object@ nothing = null;
    memory.write(7, cast<Robot>(nothing) is null && cast<Base>(nothing) is null ? 1 : 0);
    Robot@ noRobot = null;
    Object@ upFromNull = noRobot;
    memory.write(8, upFromNull is null ? 1 : 0);

    const Object@ selfAsObject = self;
    memory.write(9, selfAsObject.getTeamId() == c.getTeamId() ? 1 : 0);
}
