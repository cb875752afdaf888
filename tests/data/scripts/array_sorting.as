// Each memory slot says whether one property of the array methods holds (1) or not (0).
class Keyed
{
    int key;
    int order;
    int opCmp(const Keyed& in other) const { return key - other.key; }
}

bool ascending(const array<int>& values)
{
    for (uint i = 1; i < values.length(); i++)
        if (values[i - 1] > values[i])
            return false;
    return true;
}

void execute(RobotController& c)
{
    Message@ memory = c.getMemory();
    array<int> numbers(1000);
    for (uint i = 0; i < numbers.length(); i++)
        numbers[i] = int((i * 7919) % 1000) - 500;
    numbers.sortAsc();
    memory.write(0, ascending(numbers) && numbers[0] == -500 && numbers[999] == 499 ? 1 : 0);
    numbers.sortDesc();
    memory.write(1, numbers[0] == 499 && numbers[999] == -500 && numbers[500] == -1 ? 1 : 0);

    array<double> halves = {2.5, -1.5, 0.5, 2.5, -3.0};
    halves.sortAsc();
    memory.write(2, halves[0] == -3.0 && halves[1] == -1.5 && halves[4] == 2.5 ? 1 : 0);

    array<int> part = {9, 8, 7, 6, 5, 4};
    part.sortAsc(1, 3);
    memory.write(3, part[0] == 9 && part[1] == 6 && part[2] == 7 && part[3] == 8 && part[4] == 5 ? 1 : 0);

    array<Keyed@> keyed;
    for (int i = 0; i < 300; i++) {
        Keyed k;
        k.key = (i * 37) % 100;
        k.order = i;
        keyed.insertLast(k);
    }
    keyed.sortAsc();
    bool sorted = true;
    for (uint i = 1; i < keyed.length(); i++)
        sorted = sorted && keyed[i - 1].key <= keyed[i].key;
    memory.write(4, sorted && keyed.length() == 300 ? 1 : 0);
    keyed.sortDesc();
    memory.write(5, keyed[0].key == 99 && keyed[299].key == 0 ? 1 : 0);

    array<string> words = {"pear", "apple", "fig", "apple"};
    words.sortAsc();
    memory.write(6, join(words, ",") == "apple,apple,fig,pear" ? 1 : 0);
    memory.write(7, join("a|b||d".split("|"), "+") == "a+b++d" ? 1 : 0);

    // A range past the end is an error, not a sort of memory beyond the array.
    array<int> small = {3, 2, 1};
    small.sortAsc(1, 4294967295);
}
