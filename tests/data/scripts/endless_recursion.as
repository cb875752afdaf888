int deeper(int depth)
{
    return deeper(depth + 1) + 1;
}

void execute(RobotController& c)
{
    c.moveAt(2);
    deeper(0);
}
