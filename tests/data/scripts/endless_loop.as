void execute(RobotController& c)
{
    c.moveAt(2);
    int turns = 0;
    while (true)
        turns++;
}
