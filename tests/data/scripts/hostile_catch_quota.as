// Catches the quota's exception and tries again, for ever.
void execute(RobotController& c)
{
    c.moveAt(2);
    while (true) {
        try {
            string s;
            s.resize(1000000);
        } catch {
        }
    }
}
