// Few rounds, each a long search through the longest string a script may have.
void execute(RobotController& c)
{
    c.moveAt(2);
    string unit = "a";
    for (int i = 0; i < 15; i++)
        unit += unit;
    string haystack = unit + unit.substr(0, 30000);
    string needle = unit.substr(0, 30000) + "b";
    for (int round = 0; round < 200; round++)
        c.getMemory().write(0, haystack.findFirst(needle));
}
