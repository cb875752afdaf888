void execute(RobotController& c)
{
    c.moveAt(2);
    string s = "x";
    while (true)
        s += s;
}
