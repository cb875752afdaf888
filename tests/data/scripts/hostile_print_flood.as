void execute(RobotController& c)
{
    c.moveAt(2);
    string line = "flood";
    for (int i = 0; i < 9; i++)
        line += line;
    for (int i = 0; i < 220; i++)
        print(line);
}
