void execute(RobotController& c)
{
    c.moveAt(2);
    array<int> a;
    for (uint n = 1; ; n *= 2)
        a.resize(n);
}
