void execute(RobotController& c)
{
    c.moveAt(2)
}
