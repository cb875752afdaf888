void execute(RobotController& c)
{
    c.moveAt(2);
    Robot@ nobody = c.getRobotInView(-1);
    c.moveAt(5);
}
