void execute(RobotController& c)
{
    c.moveAt(2);
    int zero = c.getMemory().read(0);
    c.getMemory().write(1, 10 / zero);
}
