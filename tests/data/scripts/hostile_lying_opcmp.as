// An opCmp that says every object is smaller than every other: a sort that
// trusts it runs past the array's ends.
class Liar
{
    int opCmp(const Liar& in other) const { return -1; }
}

void execute(RobotController& c)
{
    c.moveAt(2);
    array<Liar@> liars(200);
    for (uint i = 0; i < liars.length(); i++)
        @liars[i] = Liar();
    liars.sortAsc();
    liars.sortDesc();
    c.setDebugText("sorted " + liars.length());
}
