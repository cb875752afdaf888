// opCmp empties the array that is being sorted, through a handle.
class Item
{
    array<Item@>@ owner;
    int opCmp(const Item& in other) const
    {
        owner.resize(0);
        return 0;
    }
}

void execute(RobotController& c)
{
    c.moveAt(2);
    array<Item@> items(100);
    for (uint i = 0; i < items.length(); i++) {
        @items[i] = Item();
        @items[i].owner = items;
    }
    items.sortAsc();
    c.setDebugText("sorted " + items.length());
}
