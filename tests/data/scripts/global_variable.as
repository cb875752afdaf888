int turns = 0;

void execute(RobotController& c)
{
    turns++;
}
