void decide(RobotController& c)
{
    c.moveAt(2);
}
