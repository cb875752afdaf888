void execute(RobotController& c)
{
    c.moveAt(2);
    array<int> a(100000000);
    a[0] = 1;
}
