// Prints 45 short lines every call: within the cap of a call, not of a game.
void execute(RobotController& c)
{
    c.moveAt(2);
    for (int i = 0; i < 45; i++)
        print("chatter " + i);
}
