// A robot program that never returns.
void execute(RobotController& controller)
{
    int turns = 0;
    while (true) {
        turns = turns + 1;
    }
}
