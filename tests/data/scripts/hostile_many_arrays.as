// Arrays each within the size bound, kept until the call's quota runs out.
void execute(RobotController& c)
{
    c.moveAt(2);
    array<array<int>@> kept;
    while (true)
        kept.insertLast(array<int>(250000));
}
