// Test fixture, not an example: calls every slot of every program-facing
// interface by its number, as a library compiled elsewhere does, and lets
// the answers steer it. The answers go into its memory (as many as fit) and
// into a hash shown as its debug text, so that a turn played in process and
// in the sandbox can be compared answer for answer. Built from the SDK
// headers only.
#include "krellix/RobotController.h"

#include <cstdint>
#include <cstdio>

namespace {

using krellix::Coord;

// Reads the object's first word as a pointer to a table of function pointers and calls entry slot,
// passing the object itself first and then args, so every interface call below goes by number
// alone, never through a declared method.
template <typename Result, typename... Args> Result callSlot(const void* object, int slot, Args... args)
{
    using Function = Result (*)(const void*, Args...);
    const void* const* table = *static_cast<const void* const* const*>(object);
    return reinterpret_cast<Function>(const_cast<void*>(table[slot]))(object, args...);
}

// Slot numbers of Object's methods; getTeamId through getMaxHitpoints run from 3 to 11, and
// tourObject walks them in that order.
enum Object {
    getCoord = 2,
    getTeamId,
    isEnemy,
    isNeutral,
    getDistanceTo,
    isInViewRange,
    isInShootRange,
    isInTransmitRange,
    getHitpoints,
    getMaxHitpoints
};
// Robot's slots continue at 12, right after Object's last, and end with canShoot at 17.
enum Robot {
    getWeaponCooldown = 12,
    getMaxWeaponCooldown,
    getViewDistance,
    getShootDistance,
    getTransmitDistance,
    canShoot
};
// Base reuses 12 to 14, the numbers of Robot's first three, so which meaning applies depends on
// the object, chosen by tourObject's robot flag.
enum Base { isActive = 12, getConstructionCooldown, getMaxConstructionCooldown };
// Controller's slots start at 18, after Robot's last, so execute also asks the controller Robot
// questions such as getViewDistance at 14.
enum Controller {
    getNumOfRobotsInView = 18,
    getNumOfBasesInView,
    getRobotInView,
    getBaseInView,
    getNumOfMessages,
    getMessage,
    getOwnMessage,
    getMemory,
    isShooting,
    isMoving,
    isTransmitting,
    canMoveAt,
    canShootAt,
    moveAt,
    moveTo,
    shootAt,
    transmit,
    cancelMove,
    cancelShoot,
    cancelTransmit,
    cellExists,
    getCell,
    setDebugText
};
// The coord slot is named cellGetCoord because Object's getCoord already holds that name among
// these unscoped enumerators.
enum Cell { cellGetCoord = 2, isEmpty, isRobotHere, isBaseHere, getRobot, getBase };
enum Message { getSize = 2, write, read, clear, copy };

// Slot 0 of the memory counts the robot's turns; the answers follow.
class Answers {
public:
    // The memory's size is asked once; answers beyond it still go into the hash.
    explicit Answers(void* memory) : memory(memory), size(callSlot<int>(memory, getSize)) {}

    void put(long long value)
    {
        // Each answer is xored in and multiplied by a fixed constant with 64-bit wraparound, so
        // both the values and their order decide the hash; a negative value enters as its
        // two's-complement bits.
        hash = (hash ^ static_cast<std::uint64_t>(value)) * 1099511628211ull;
        // Memory slots from 1 upwards take the answers, cut to int, until the memory is full.
        if (at < size)
            callSlot<void>(memory, write, at++, static_cast<int>(value));
    }
    std::uint64_t getHash() const { return hash; }

private:
    void* memory;
    int size;
    // Starts at 1 because execute keeps the turn count in slot 0.
    int at = 1;
    std::uint64_t hash = 14695981039346656037ull;
};

// Puts 17 answers for a robot (the coord's two parts, nine Object slots, five Robot numbers and
// canShoot) and 14 for a base (two coord parts, nine Object slots, three Base slots).
void tourObject(Answers& answers, const void* object, bool robot)
{
    const Coord coord = callSlot<Coord>(object, getCoord);
    answers.put(coord.getX());
    answers.put(coord.getY());
    for (int slot = getTeamId; slot <= getMaxHitpoints; ++slot) {
        // Yes-or-no slots are called with a bool return type and the rest with int, so each answer
        // enters as 0, 1 or the number itself.
        const bool isBool = slot == isEnemy || slot == isNeutral || slot == isInViewRange || slot == isInShootRange ||
                            slot == isInTransmitRange;
        answers.put(isBool ? callSlot<bool>(object, slot) : callSlot<int>(object, slot));
    }
    if (robot) {
        for (int slot = getWeaponCooldown; slot < canShoot; ++slot)
            answers.put(callSlot<int>(object, slot));
        answers.put(callSlot<bool>(object, canShoot));
    } else {
        answers.put(callSlot<bool>(object, isActive));
        answers.put(callSlot<int>(object, getConstructionCooldown));
        answers.put(callSlot<int>(object, getMaxConstructionCooldown));
    }
}

// Puts the size, then size+2 reads from index -1 through size, so the reads just outside 0..size-1
// are compared between runs as well; a 64-slot message gives 67 answers.
void tourMessage(Answers& answers, void* message)
{
    const int size = callSlot<int>(message, getSize);
    answers.put(size);
    for (int i = -1; i <= size; ++i)
        answers.put(callSlot<int>(message, read, i));
}

// Puts three answers for a missing cell and nine for a present one, plus the tours of any robot
// and base standing on it.
void tourCell(Answers& answers, const void* controller, const Coord& coord)
{
    // Coord arguments are passed as pointers to the coord.
    answers.put(callSlot<bool>(controller, cellExists, &coord));
    answers.put(callSlot<bool>(controller, canShootAt, &coord));
    const void* cell = callSlot<const void*>(controller, getCell, &coord);
    answers.put(cell != nullptr);
    if (!cell)
        return;
    // Records whether asking getCell again gives back the same pointer.
    answers.put(callSlot<const void*>(controller, getCell, &coord) == cell);
    const Coord at = callSlot<Coord>(cell, cellGetCoord);
    answers.put(at.getX());
    answers.put(at.getY());
    answers.put(callSlot<bool>(cell, isEmpty));
    answers.put(callSlot<bool>(cell, isRobotHere));
    answers.put(callSlot<bool>(cell, isBaseHere));
    if (const void* robot = callSlot<const void*>(cell, getRobot)) {
        tourObject(answers, robot, true);
        answers.put(callSlot<const void*>(cell, getRobot) == robot);
    }
    if (const void* base = callSlot<const void*>(cell, getBase))
        tourObject(answers, base, false);
}

void putIntents(Answers& answers, const void* controller)
{
    answers.put(callSlot<bool>(controller, isMoving));
    answers.put(callSlot<bool>(controller, isShooting));
    answers.put(callSlot<bool>(controller, isTransmitting));
}

} // namespace

// The controller is reached only through its slot table; slot 0 of memory counts turns and is
// bumped before Answers starts writing at slot 1.
extern "C" void execute(krellix::RobotController* robotController)
{
    void* self = robotController;
    void* memory = callSlot<void*>(self, getMemory);
    const int turn = callSlot<int>(memory, read, 0);
    callSlot<void>(memory, write, 0, turn + 1);
    Answers answers(memory);

    tourObject(answers, self, true);
    const int robots = callSlot<int>(self, getNumOfRobotsInView);
    answers.put(robots);
    // With no enemy in view this stays the robot's own coord, and moveTo and shootAt below receive
    // that.
    Coord firstEnemy = callSlot<Coord>(self, getCoord);
    bool enemySeen = false;
    for (int i = 0; i < robots; ++i) {
        const void* robot = callSlot<const void*>(self, getRobotInView, i);
        tourObject(answers, robot, true);
        if (!enemySeen && callSlot<bool>(robot, isEnemy)) {
            enemySeen = true;
            firstEnemy = callSlot<Coord>(robot, getCoord);
        }
    }
    // Asking for one index past the last robot records whether the answer is null; bases and
    // messages are probed the same way.
    answers.put(callSlot<const void*>(self, getRobotInView, robots) == nullptr);
    const int bases = callSlot<int>(self, getNumOfBasesInView);
    answers.put(bases);
    for (int i = 0; i < bases; ++i)
        tourObject(answers, callSlot<const void*>(self, getBaseInView, i), false);
    answers.put(callSlot<const void*>(self, getBaseInView, bases) == nullptr);

    const int messages = callSlot<int>(self, getNumOfMessages);
    answers.put(messages);
    for (int i = 0; i < messages; ++i) {
        void* message = callSlot<void*>(self, getMessage, i);
        tourMessage(answers, message);
        // Writes the turn into slot 0 of each received message and records what reading it back
        // gives.
        callSlot<void>(message, write, 0, turn);
        answers.put(callSlot<int>(message, read, 0));
    }
    answers.put(callSlot<void*>(self, getMessage, messages) == nullptr);
    void* own = callSlot<void*>(self, getOwnMessage);
    tourMessage(answers, own);

    putIntents(answers, self);
    // Asks canMoveAt for every direction number from 0 to 6.
    for (int direction = 0; direction <= 6; ++direction)
        answers.put(callSlot<bool>(self, canMoveAt, direction));
    const Coord here = callSlot<Coord>(self, getCoord);
    // One past the view distance so the cells just beyond sight are asked too; the loop covers the
    // 3r²+3r+1 offsets with |dx|, |dy| and |dx+dy| at most r, e.g. 61 cells for a view distance of
    // 3 (r = 4).
    const int radius = callSlot<int>(self, getViewDistance) + 1;
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy)
            if (dx + dy >= -radius && dx + dy <= radius)
                tourCell(answers, self, Coord(here.getX() + dx, here.getY() + dy));

    // The intents, every operation once, with what each leaves.
    callSlot<void>(self, moveAt, static_cast<int>(answers.getHash() % 7));
    // The direction 0 to 6 came from the hash of all answers so far, so two runs move alike only
    // when every earlier answer matched.
    putIntents(answers, self);
    callSlot<void>(self, moveTo, &firstEnemy);
    putIntents(answers, self);
    callSlot<void>(self, shootAt, &firstEnemy);
    putIntents(answers, self);
    // Shooting is cancelled before transmit, so the next intent answers show transmit without the
    // shot.
    callSlot<void>(self, cancelShoot);
    callSlot<void>(self, transmit);
    putIntents(answers, self);
    callSlot<void>(self, cancelTransmit);
    // With all three cancelled, the next answers show what no intents read as.
    callSlot<void>(self, cancelMove);
    putIntents(answers, self);
    if (enemySeen)
        callSlot<void>(self, shootAt, &firstEnemy);
    // The final move takes 1 to 6 from the hash, which now includes the intent answers above;
    // transmit stays only on even turns.
    callSlot<void>(self, moveAt, static_cast<int>(answers.getHash() % 6) + 1);
    if (turn % 2 == 0)
        callSlot<void>(self, transmit);
    putIntents(answers, self);

    // The own message is cleared, given the memory through copy, then stamped with the turn in
    // slot 0.
    callSlot<void>(own, clear);
    callSlot<void>(own, copy, memory);
    callSlot<void>(own, write, 0, turn);
    char text[32];
    // "tour " plus 16 hex digits is 21 characters, well inside the 32-byte buffer.
    std::snprintf(text, sizeof text, "tour %016llx", static_cast<unsigned long long>(answers.getHash()));
    // The cast makes the slot's parameter type const char* instead of char*.
    callSlot<void>(self, setDebugText, static_cast<const char*>(text));
}
