// A text of its own on the first two turns, none on the third.
void execute(RobotController& c)
{
    Message@ memory = c.getMemory();
    int turn = memory.read(0);
    memory.write(0, turn + 1);
    if (turn == 0) {
        c.setDebugText("first turn at column " + c.getCoord().getX());
    } else if (turn == 1) {
        string text;
        for (int i = 0; i < 100; i++)
            text += "abc";
        c.setDebugText(text);
    }
}
