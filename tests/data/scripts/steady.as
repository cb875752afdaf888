// The well-behaved opponent of the hostile-script tests: it says it ran and
// wanders.
void execute(RobotController& c)
{
    c.setDebugText("steady");
    c.moveAt(1 + rand() % 6);
}
