// Calls the program-facing objects the way a robot library compiled elsewhere
// does: through the slot numbers of their virtual tables, with the object
// pointer as the first argument, so that a reordered declaration fails here.
// A library may call the operations of Object on the Object part of a view
// or, by their slot numbers, on its Robot or Base part: each view keeps every
// slot of its interface in the one table at its start, as the controller does.

#include "krellix/ScriptBase.h"
#include "krellix/ScriptCell.h"
#include "krellix/ScriptMessage.h"
#include "krellix/ScriptRobot.h"
#include "krellix/ScriptRobotController.h"
#include "krellix/TurnResolver.h"
#include "support/Board.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace krellix;
using krellix::test::Board;

namespace {

// Slots 0 and 1 are the two destructors.
template <typename Result, typename... Args>
Result callSlot(const void* object, int slot, Args... args)
{
    using Function = Result (*)(const void*, Args...);
    // The first word of a polymorphic object holds the address of its virtual table, which is read
    // here as an array of function addresses indexed by slot.
    const void* const* table = *static_cast<const void* const* const*>(object);
    // The entry is called as a free function whose first argument is the object pointer, as the
    // library passes it; const_cast drops the const of the table entry so it can become a function
    // pointer.
    return reinterpret_cast<Function>(const_cast<void*>(table[slot]))(object, args...);
}

// A reference parameter is passed as a pointer.
const Coord* ref(const Coord& coord)
{
    // callSlot forwards its arguments by value, so a slot whose operation takes a const Coord&
    // receives this address, e.g. ref(near) for canShootAt.
    return &coord;
}

// In each enum the first value fixes the start and the rest count up by one, so Object runs from
// getCoord 2 to getMaxHitpoints 11. The enumerators share the struct's scope, so Cell's coordinate
// query is named cellGetCoord to stay distinct from Object's getCoord.
struct Slots {
    enum Object { getCoord = 2, getTeamId, isEnemy, isNeutral, getDistanceTo, isInViewRange, isInShootRange,
                  isInTransmitRange, getHitpoints, getMaxHitpoints };
    // Robot and Base both continue the Object table at 12, so slot 12 is getWeaponCooldown on a
    // robot view and isActive on a base view; canShoot ends Robot at 17.
    enum Robot { getWeaponCooldown = 12, getMaxWeaponCooldown, getViewDistance, getShootDistance,
                 getTransmitDistance, canShoot };
    enum Base { isActive = 12, getConstructionCooldown, getMaxConstructionCooldown };
    // Controller slots start at 18, right after Robot's last slot, and counting up gives getCell
    // 39 and setDebugText 40, which ControllerSlots checks with a static_assert.
    enum Controller { getNumOfRobotsInView = 18, getNumOfBasesInView, getRobotInView, getBaseInView,
                      getNumOfMessages, getMessage, getOwnMessage, getMemory, isShooting, isMoving, isTransmitting,
                      canMoveAt, canShootAt, moveAt, moveTo, shootAt, transmit, cancelMove, cancelShoot,
                      cancelTransmit, cellExists, getCell, setDebugText };
    // Cell and Message tables hold only their own operations after the two destructors, so both
    // begin at 2.
    enum Cell { cellGetCoord = 2, isEmpty, isRobotHere, isBaseHere, getRobot, getBase };
    enum Message { getSize = 2, write, read, clear, copy };
};

// Observer A (team 0) sees 7, shoots 5 and transmits 3 cells far. With the
// three objects below every boolean query has its own pattern of answers.
RobotConfig observerConfig()
{
    // The limits 7, 5 and 3 split the test objects at distances 4, 4 and 6: all are in view, only
    // the two at 4 are in shoot range and none is in transmit range.
    RobotConfig config;
    config.setViewDistance(7);
    config.setShootDistance(5);
    config.setTransmitDistance(3);
    config.setHitpoints(9);
    config.setWeaponCooldown(5);
    return config;
}

TEST(BinaryInterfaceTest, ObjectAndRobotSlots)
{
    // b: enemy at 4; *: neutral base at 4 (other row); C: friend at 6.
    Board board("A . . . b . C\n"
                " . . . * . . .",
                observerConfig());
    GameRobot* observer = board.robot('A');
    // Leave the observer with 8 of 9 hitpoints and a cooldown of 4 of 5.
    observer->setShootCoord(observer->getCoord());
    // One point of damage takes the 9 hitpoints of observerConfig to the 8 that getHitpoints must
    // report.
    observer->addDamage(1);
    observer->finishTurn();
    observer->finishTurn();

    // Each view is built with the observer, and the team, range and distance answers below are
    // measured from it.
    ScriptRobot enemy(board.robot('b'), observer);
    // Row 1, column 3 is where the star is drawn in the second board row.
    ScriptBase neutral(board.baseAt(Board::at(1, 3)), observer);
    ScriptRobot friendly(board.robot('C'), observer);
    // Each pointer is converted through the Robot or Base part to the Object part, so the calls
    // below read the table a library holding an Object* would read.
    const void* views[] = {static_cast<const Object*>(static_cast<const Robot*>(&enemy)),
                           static_cast<const Object*>(static_cast<const Base*>(&neutral)),
                           static_cast<const Object*>(static_cast<const Robot*>(&friendly))};
    struct BoolSlot {
        int slot;
        bool expected[3];
    };
    // Each row names a slot and its answers for enemy, neutral base and friend, e.g.
    // isInShootRange is true, true, false because the distances 4, 4 and 6 meet a shoot distance
    // of 5.
    for (const BoolSlot& s : {BoolSlot{Slots::isEnemy, {true, false, false}},
                              BoolSlot{Slots::isNeutral, {false, true, false}},
                              BoolSlot{Slots::isInViewRange, {true, true, true}},
                              BoolSlot{Slots::isInShootRange, {true, true, false}},
                              BoolSlot{Slots::isInTransmitRange, {false, false, false}}}) {
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(callSlot<bool>(views[v], s.slot), s.expected[v]) << "slot " << s.slot << ", object " << v;
    }
    // getCoord returns a Coord by value, so callSlot is instantiated with Coord as its result; the
    // enemy stands in row 0, column 4.
    EXPECT_EQ(callSlot<Coord>(views[0], Slots::getCoord), Board::at(0, 4));
    // The enemy's team is 1 and the neutral base reports -1, both different from the observer's
    // team 0.
    EXPECT_EQ(callSlot<int>(views[0], Slots::getTeamId), 1);
    EXPECT_EQ(callSlot<int>(views[1], Slots::getTeamId), -1);
    // Distances from the observer at the origin along row 0: 4 to b and 6 to C.
    EXPECT_EQ(callSlot<int>(views[0], Slots::getDistanceTo), 4);
    EXPECT_EQ(callSlot<int>(views[2], Slots::getDistanceTo), 6);

    // The controller's own robot part answers the robot queries with distinct numbers.
    ScriptRobotController controller(observer, &board.getMap());
    // The controller is reached through its RobotController part, whose Object slots answer for
    // the observer itself: its own cell and a distance of 0.
    const void* self = static_cast<const RobotController*>(&controller);
    EXPECT_EQ(callSlot<Coord>(self, Slots::getCoord), Board::at(0, 0));
    EXPECT_EQ(callSlot<int>(self, Slots::getDistanceTo), 0);
    // Hitpoints 8 of 9 and cooldown 4 of 5 come from the damage and turns above; 7, 5 and 3 are
    // observerConfig's distances.
    EXPECT_EQ(callSlot<int>(self, Slots::getHitpoints), 8);
    EXPECT_EQ(callSlot<int>(self, Slots::getMaxHitpoints), 9);
    EXPECT_EQ(callSlot<int>(self, Slots::getWeaponCooldown), 4);
    EXPECT_EQ(callSlot<int>(self, Slots::getMaxWeaponCooldown), 5);
    EXPECT_EQ(callSlot<int>(self, Slots::getViewDistance), 7);
    EXPECT_EQ(callSlot<int>(self, Slots::getShootDistance), 5);
    EXPECT_EQ(callSlot<int>(self, Slots::getTransmitDistance), 3);
    EXPECT_FALSE(callSlot<bool>(self, Slots::canShoot));
    EXPECT_TRUE(callSlot<bool>(static_cast<const Robot*>(&friendly), Slots::canShoot));
    // The enemy view gives the enemy's own transmit distance, 10, not the observer's 3, so the
    // view does not borrow the observer's numbers.
    EXPECT_EQ(callSlot<int>(static_cast<const Robot*>(&enemy), Slots::getTransmitDistance), 10) << "the enemy's own";
    EXPECT_FALSE(callSlot<bool>(self, Slots::isEnemy));
}

// Every view kind, and the views a controller or a cell hands out.
TEST(BinaryInterfaceTest, EveryInterfaceOfAViewSitsAtTheViewsAddress)
{
    // A at column 0, the enemy b at column 1 and a base at column 2, so the controllers have a
    // robot and a base in view at index 0.
    Board board("A b 1 .");
    GameRobot* observer = board.robot('A');
    TurnResolver(&board.getWorld()).playTurn();

    ScriptRobot robotView(board.robot('b'), observer);
    ScriptBase baseView(board.baseAt(Board::at(0, 2)), observer);
    ScriptRobotController controller(observer, &board.getMap());
    // The second controller is given this arena, so the views it hands out are checked as well as
    // those of a controller without one.
    ScriptViewArena arena;
    ScriptRobotController lentArena(observer, &board.getMap(), &arena);
    // Cells holding the robot and the base, whose getRobot and getBase supply the last two view
    // kinds.
    const ScriptCell robotCell(board.getMap().getCell(Board::at(0, 1)), observer);
    const ScriptCell baseCell(board.getMap().getCell(Board::at(0, 2)), observer);

    // dynamic_cast to void* yields the start of the complete object, the plain cast the Robot part
    // and the cast through Object the Object part; all three must match for one table at the
    // view's start to serve every interface.
    auto robotAddresses = [](const Robot* robot) {
        return std::vector<const void*>{dynamic_cast<const void*>(robot), static_cast<const void*>(robot),
                                        static_cast<const void*>(static_cast<const Object*>(robot))};
    };
    // The same three addresses for a base view, through its Base and Object parts.
    auto baseAddresses = [](const Base* base) {
        return std::vector<const void*>{dynamic_cast<const void*>(base), static_cast<const void*>(base),
                                        static_cast<const void*>(static_cast<const Object*>(base))};
    };
    const struct {
        const char* name;
        std::vector<const void*> addresses;
    } views[] = {
        {"robot view", robotAddresses(&robotView)},
        {"base view", baseAddresses(&baseView)},
        {"robot in view", robotAddresses(controller.getRobotInView(0))},
        {"base in view", baseAddresses(controller.getBaseInView(0))},
        {"robot in view, lent arena", robotAddresses(lentArena.getRobotInView(0))},
        {"base in view, lent arena", baseAddresses(lentArena.getBaseInView(0))},
        {"robot of a cell", robotAddresses(robotCell.getRobot())},
        {"base of a cell", baseAddresses(baseCell.getBase())},
        {"controller",
         {static_cast<const void*>(&controller), static_cast<const void*>(static_cast<RobotController*>(&controller)),
          static_cast<const void*>(static_cast<Robot*>(&controller)),
          static_cast<const void*>(static_cast<Object*>(&controller))}},
    };
    for (const auto& view : views) {
        // Every cast of a null pointer stays null, so a null view would pass the comparison
        // vacuously; ASSERT rejects it and stops the test there.
        ASSERT_NE(view.addresses[0], nullptr) << view.name;
        for (const void* address : view.addresses)
            EXPECT_EQ(address, view.addresses[0]) << view.name;
    }
}

// Slots 2 to 11 reached through the Robot or Base part, as a library that
// reads the table by slot number does, answer as the named operations do.
TEST(BinaryInterfaceTest, RobotAndBaseTablesCarryTheObjectSlots)
{
    // b: enemy at 4 with distances of its own; *: neutral base at 5.
    RobotConfig lower;
    // These numbers, which enemyAnswers shows b reporting, differ from observerConfig's, so an
    // answer taken from the observer instead of the enemy would show.
    lower.setHitpoints(6);
    lower.setWeaponCooldown(3);
    lower.setViewDistance(11);
    lower.setShootDistance(12);
    lower.setTransmitDistance(13);
    Board board("A . . . b *", observerConfig(), lower);
    // Two points of damage leave b with 4 of its 6 hitpoints.
    board.robot('b')->applyDamage(2);
    TurnResolver(&board.getWorld()).playTurn();
    // The enemy and the base below are taken from this controller's view lists.
    ScriptRobotController controller(board.robot('A'), &board.getMap());

    using RobotQuery = int (*)(const Robot*);
    const struct {
        int slot;
        // isBool makes callSlot read a bool result, as the slot returns, before widening, instead
        // of reading the return as int.
        bool isBool;
        RobotQuery query;
    } robotSlots[] = {
        {Slots::getTeamId, false, [](const Robot* r) { return r->getTeamId(); }},
        {Slots::isEnemy, true, [](const Robot* r) { return int(r->isEnemy()); }},
        {Slots::isNeutral, true, [](const Robot* r) { return int(r->isNeutral()); }},
        {Slots::getDistanceTo, false, [](const Robot* r) { return r->getDistanceTo(); }},
        {Slots::isInViewRange, true, [](const Robot* r) { return int(r->isInViewRange()); }},
        {Slots::isInShootRange, true, [](const Robot* r) { return int(r->isInShootRange()); }},
        {Slots::isInTransmitRange, true, [](const Robot* r) { return int(r->isInTransmitRange()); }},
        {Slots::getHitpoints, false, [](const Robot* r) { return r->getHitpoints(); }},
        {Slots::getMaxHitpoints, false, [](const Robot* r) { return r->getMaxHitpoints(); }},
        {Slots::getWeaponCooldown, false, [](const Robot* r) { return r->getWeaponCooldown(); }},
        {Slots::getMaxWeaponCooldown, false, [](const Robot* r) { return r->getMaxWeaponCooldown(); }},
        {Slots::getViewDistance, false, [](const Robot* r) { return r->getViewDistance(); }},
        {Slots::getShootDistance, false, [](const Robot* r) { return r->getShootDistance(); }},
        {Slots::getTransmitDistance, false, [](const Robot* r) { return r->getTransmitDistance(); }},
        {Slots::canShoot, true, [](const Robot* r) { return int(r->canShoot()); }},
    };
    const Robot* enemy = controller.getRobotInView(0);
    // The enemy view and the controller's own Robot part are both checked slot by slot.
    for (const Robot* robot : {enemy, static_cast<const Robot*>(&controller)}) {
        SCOPED_TRACE(robot == enemy ? "robot in view" : "controller");
        EXPECT_EQ(callSlot<Coord>(robot, Slots::getCoord), robot->getCoord());
        for (const auto& entry : robotSlots) {
            const int answer = entry.isBool ? int(callSlot<bool>(robot, entry.slot)) : callSlot<int>(robot, entry.slot);
            EXPECT_EQ(answer, entry.query(robot)) << "slot " << entry.slot;
        }
    }
    // The enemy's answers, so that a slot that reached a neighbour would show.
    const int enemyAnswers[] = {1, 1, 0, 4, 1, 1, 0, 4, 6, 0, 3, 11, 12, 13, 1};
    for (std::size_t i = 0; i < std::size(robotSlots); ++i)
        EXPECT_EQ(robotSlots[i].query(enemy), enemyAnswers[i]) << "slot " << robotSlots[i].slot;

    // The base at column 5 is 5 from the observer: inside view 7 and shoot 5, outside transmit 3.
    const Base* base = controller.getBaseInView(0);
    EXPECT_EQ(callSlot<Coord>(base, Slots::getCoord), Board::at(0, 5));
    EXPECT_EQ(callSlot<int>(base, Slots::getTeamId), -1);
    EXPECT_FALSE(callSlot<bool>(base, Slots::isEnemy));
    EXPECT_TRUE(callSlot<bool>(base, Slots::isNeutral));
    EXPECT_EQ(callSlot<int>(base, Slots::getDistanceTo), 5);
    EXPECT_TRUE(callSlot<bool>(base, Slots::isInViewRange));
    EXPECT_TRUE(callSlot<bool>(base, Slots::isInShootRange));
    EXPECT_FALSE(callSlot<bool>(base, Slots::isInTransmitRange));
    EXPECT_EQ(callSlot<int>(base, Slots::getHitpoints), base->getHitpoints());
    EXPECT_EQ(callSlot<int>(base, Slots::getMaxHitpoints), base->getMaxHitpoints());
    // Slot 12 of a base's table is isActive, which this neutral base answers false; on a Robot the
    // same number is getWeaponCooldown.
    EXPECT_FALSE(callSlot<bool>(base, Slots::isActive));
    EXPECT_EQ(callSlot<int>(base, Slots::getMaxConstructionCooldown), base->getMaxConstructionCooldown());
}

TEST(BinaryInterfaceTest, BaseSlots)
{
    // The base at column 1 gets a config of 12 hitpoints and a construction cooldown of 7.
    Board board("A 1");
    BaseConfig config;
    config.setHitpoints(12);
    config.setConstructionCooldown(7);
    GameBase* base = board.baseAt(Board::at(0, 1));
    base->setConfig(std::make_shared<BaseConfig>(config));
    // After the two finishTurn calls getConstructionCooldown is expected at 6 and isActive true;
    // one point of damage leaves 11 of 12 hitpoints.
    base->finishTurn();
    base->finishTurn();
    base->applyDamage(1);
    ScriptBase view(base, board.robot('A'));
    // Base slots go through the Base part and the hitpoint slots through the Object part; both
    // parts share the one table.
    const void* asBase = static_cast<const Base*>(&view);
    const void* asObject = static_cast<const Object*>(&view);
    EXPECT_TRUE(callSlot<bool>(asBase, Slots::isActive));
    EXPECT_EQ(callSlot<int>(asBase, Slots::getConstructionCooldown), 6);
    EXPECT_EQ(callSlot<int>(asBase, Slots::getMaxConstructionCooldown), 7);
    EXPECT_EQ(callSlot<int>(asObject, Slots::getHitpoints), 11);
    EXPECT_EQ(callSlot<int>(asObject, Slots::getMaxHitpoints), 12);
}

TEST(BinaryInterfaceTest, ControllerSlots)
{
    // A sees B and c and the base east of it.
    RobotConfig config;
    config.setViewDistance(2);
    Board board("B A 1 . .\n"
                " . c . . .",
                config);
    // The turn played here is what adds the base's built robot to the three counted below.
    TurnResolver(&board.getWorld()).playTurn();
    GameRobot* robot = board.robot('A');
    // Three one-word messages arrive in order, so getMessage(1) must read 20.
    for (int value : {10, 20, 30}) {
        ScriptMessage message(1);
        message.write(0, value);
        robot->receiveMessage(message);
    }
    ScriptRobotController controller(robot, &board.getMap());
    void* self = static_cast<RobotController*>(&controller);

    EXPECT_EQ(callSlot<int>(self, Slots::getNumOfRobotsInView), 3) << "B, c and the robot the base built";
    EXPECT_EQ(callSlot<int>(self, Slots::getNumOfBasesInView), 1);
    EXPECT_EQ(callSlot<Robot*>(self, Slots::getRobotInView, 0)->getCoord(), board.robot('B')->getCoord());
    // An index past the three robots returns null rather than a view.
    EXPECT_EQ(callSlot<Robot*>(self, Slots::getRobotInView, 5), nullptr);
    EXPECT_EQ(callSlot<Base*>(self, Slots::getBaseInView, 0)->getCoord(), Board::at(0, 2));
    EXPECT_EQ(callSlot<int>(self, Slots::getNumOfMessages), 3);
    EXPECT_EQ(callSlot<Message*>(self, Slots::getMessage, 1)->read(0), 20);
    // getOwnMessage and getMemory hand out the same addresses the game robot returns.
    EXPECT_EQ(callSlot<Message*>(self, Slots::getOwnMessage), robot->getOwnMessage());
    EXPECT_EQ(callSlot<Message*>(self, Slots::getMemory), robot->getMemory());

    // Directions are passed as int; east of A at column 1 is the base at column 2.
    EXPECT_FALSE(callSlot<bool>(self, Slots::canMoveAt, int(DIR_E))) << "a base stands there";
    EXPECT_TRUE(callSlot<bool>(self, Slots::canMoveAt, int(DIR_SE)));
    // near is 2 cells from A at column 1, far is 3.
    const Coord near = Board::at(0, 3), far = Board::at(0, 4);
    EXPECT_TRUE(callSlot<bool>(self, Slots::canShootAt, ref(near)));
    EXPECT_TRUE(callSlot<bool>(self, Slots::cellExists, ref(near)));
    // far lies beyond A's view distance of 2, and the controller reports no cell there, so getCell
    // below returns null.
    EXPECT_FALSE(callSlot<bool>(self, Slots::cellExists, ref(far)));
    EXPECT_EQ(callSlot<Cell*>(self, Slots::getCell, ref(far)), nullptr);
    EXPECT_EQ(callSlot<Cell*>(self, Slots::getCell, ref(near))->getCoord(), near);

    callSlot<void>(self, Slots::moveAt, int(DIR_SE));
    EXPECT_TRUE(robot->isMoving());
    EXPECT_EQ(robot->getMoveCoord(), Board::at(1, 1));
    callSlot<void>(self, Slots::shootAt, ref(near));
    EXPECT_EQ(robot->getShootCoord(), near);
    EXPECT_TRUE(callSlot<bool>(self, Slots::isMoving));
    EXPECT_TRUE(callSlot<bool>(self, Slots::isShooting));
    EXPECT_FALSE(callSlot<bool>(self, Slots::isTransmitting));
    callSlot<void>(self, Slots::transmit);
    EXPECT_TRUE(robot->isTransmitting());
    EXPECT_TRUE(callSlot<bool>(self, Slots::isTransmitting));

    // Each cancel clears only its own intent: cancelling the shot leaves the move and the
    // transmission.
    callSlot<void>(self, Slots::cancelShoot);
    EXPECT_FALSE(robot->isShooting());
    EXPECT_TRUE(robot->isMoving() && robot->isTransmitting());
    EXPECT_FALSE(callSlot<bool>(self, Slots::isShooting));
    EXPECT_TRUE(callSlot<bool>(self, Slots::isMoving));
    callSlot<void>(self, Slots::cancelTransmit);
    EXPECT_FALSE(robot->isTransmitting());
    EXPECT_TRUE(robot->isMoving());
    callSlot<void>(self, Slots::cancelMove);
    EXPECT_FALSE(robot->isMoving());

    // The target lies west of column 0; from A at column 1 the recorded move is the neighbouring
    // cell at column 0, one step towards it.
    const Coord westTarget = Board::at(0, 0).atDirection(DIR_W);
    callSlot<void>(self, Slots::moveTo, ref(westTarget));
    EXPECT_TRUE(robot->isMoving());
    EXPECT_EQ(robot->getMoveCoord(), Board::at(0, 0));

    static_assert(Slots::setDebugText == 40, "the one slot appended after getCell");
    callSlot<void>(self, Slots::setDebugText, "to the base");
    EXPECT_EQ(robot->getDebugText(), "to the base");
    // The cast makes callSlot's argument a const char* rather than std::nullptr_t; a null text
    // leaves the debug text empty.
    callSlot<void>(self, Slots::setDebugText, static_cast<const char*>(nullptr));
    EXPECT_EQ(robot->getDebugText(), "");
}

TEST(BinaryInterfaceTest, CellSlots)
{
    // Column 3 is empty, column 1 holds the enemy b and column 2 the base.
    Board board("A b 1 .");
    GameRobot* observer = board.robot('A');
    const ScriptCell empty(board.getMap().getCell(Board::at(0, 3)), observer);
    const ScriptCell robotCell(board.getMap().getCell(Board::at(0, 1)), observer);
    const ScriptCell baseCell(board.getMap().getCell(Board::at(0, 2)), observer);
    const void* cells[] = {static_cast<const Cell*>(&empty), static_cast<const Cell*>(&robotCell),
                           static_cast<const Cell*>(&baseCell)};
    // Rows are the empty, robot and base cells; columns are isEmpty, isRobotHere and isBaseHere,
    // so each cell answers true to exactly one.
    const bool expected[3][3] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(callSlot<bool>(cells[c], Slots::isEmpty), expected[c][0]) << c;
        EXPECT_EQ(callSlot<bool>(cells[c], Slots::isRobotHere), expected[c][1]) << c;
        EXPECT_EQ(callSlot<bool>(cells[c], Slots::isBaseHere), expected[c][2]) << c;
        // getRobot and getBase return non-null exactly where the matching flag is true.
        EXPECT_EQ(callSlot<Robot*>(cells[c], Slots::getRobot) != nullptr, expected[c][1]) << c;
        EXPECT_EQ(callSlot<Base*>(cells[c], Slots::getBase) != nullptr, expected[c][2]) << c;
    }
    EXPECT_EQ(callSlot<Coord>(cells[2], Slots::cellGetCoord), Board::at(0, 2));
    // The robot handed out by the cell answers relative to the observer A, for whom b is an enemy.
    EXPECT_TRUE(callSlot<Robot*>(cells[1], Slots::getRobot)->isEnemy());
}

TEST(BinaryInterfaceTest, MessageSlots)
{
    // A 3-word message and a 2-word source holding 4 and 5.
    ScriptMessage message(3);
    ScriptMessage other(2);
    other.write(0, 4);
    other.write(1, 5);
    void* self = static_cast<Message*>(&message);

    EXPECT_EQ(callSlot<int>(self, Slots::getSize), 3);
    callSlot<void>(self, Slots::write, 2, 9);
    EXPECT_EQ(message.read(2), 9);
    EXPECT_EQ(callSlot<int>(self, Slots::read, 2), 9);
    // clear zeroes the words, so word 2 reads 0 afterwards.
    callSlot<void>(self, Slots::clear);
    EXPECT_EQ(message.read(2), 0);
    // Word 2 is set to 9 again so the copy below is seen to overwrite it.
    message.write(2, 9);
    // Copying the 2-word message gives 4, 5 and then 0 in word 2: the word past the source's
    // length does not keep the 9.
    callSlot<void>(self, Slots::copy, static_cast<const Message*>(&other));
    EXPECT_EQ(message.read(0), 4);
    EXPECT_EQ(message.read(1), 5);
    EXPECT_EQ(message.read(2), 0);

    // Slot 1 destroys and frees (the sanitizer build reports a leak otherwise).
    Message* owned = new ScriptMessage(4);
    callSlot<void>(owned, 1);
}

} // namespace
