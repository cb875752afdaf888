/*
 * Implements the two built-in robot programs using only the controller interface, plus shared
 * helpers. One helper shoots a target in range or else walks to it, one counts the sides in view,
 * and one broadcasts a coordinate in the first two fields of the robot's own message. Each program
 * first sets a move at nextRandom() % 7 and may then set moves toward or away from targets in the
 * same call.
 */
#include "krellix/BuiltinScripts.h"

#include "krellix/Random.h"
#include "krellix/RobotController.h"

namespace krellix {

namespace {

void attackTarget(RobotController* controller, const Object* target)
{
    const Coord coord = target->getCoord();
    // In range it shoots; otherwise it moves toward the target. It never does both in one call.
    if (target->isInShootRange())
        controller->shootAt(coord);
    else
        controller->moveTo(coord);
}

// Friends and enemies in view, counted in one pass: every robot in view is one or the other.
void countFriendsAndEnemies(const RobotController* controller, int& friends, int& enemies)
{
    const int seen = controller->getNumOfRobotsInView();
    enemies = 0;
    for (int i = 0; i < seen; ++i)
        if (controller->getRobotInView(i)->isEnemy())
            ++enemies;
    friends = seen - enemies;
}

void broadcastCoord(RobotController* controller, const Coord& coord)
{
    // The coordinate goes in fields 0 and 1, where smartbot reads it back from received messages
    // with read(0) and read(1).
    Message* message = controller->getOwnMessage();
    message->write(0, coord.getX());
    message->write(1, coord.getY());
    controller->transmit();
}

} // namespace

void bot(RobotController* controller)
{
    controller->moveAt(nextRandom() % 7);
    // Bases are checked before robots and the first match returns, so bot acts on at most one
    // target per call.
    for (int i = 0; i < controller->getNumOfBasesInView(); ++i) {
        const Object* base = controller->getBaseInView(i);
        if (base->isNeutral() || base->isEnemy()) {
            attackTarget(controller, base);
            return;
        }
    }
    for (int i = 0; i < controller->getNumOfRobotsInView(); ++i) {
        const Robot* robot = controller->getRobotInView(i);
        if (robot->isEnemy()) {
            attackTarget(controller, robot);
            return;
        }
    }
}

void smartbot(RobotController* controller)
{
    int friends = 0;
    int enemies = 0;
    countFriendsAndEnemies(controller, friends, enemies);
    controller->moveAt(nextRandom() % 7);

    for (int i = 0; i < controller->getNumOfRobotsInView(); ++i) {
        const Robot* robot = controller->getRobotInView(i);
        if (!robot->isEnemy())
            continue;
        const Coord target = robot->getCoord();
        // Every enemy in view is handled in turn, so a later enemy can override the intents set
        // for an earlier one. For example, 3 friends against 1 enemy adds a moveTo the target, and
        // 1 against 2 steps away from it; with 2 against 2 only attackTarget's own move or shot is
        // set.
        attackTarget(controller, robot);
        if (friends > enemies)
            controller->moveTo(target);
        else if (friends < enemies)
            controller->moveAt(target.directionTo(controller->getCoord()));
        broadcastCoord(controller, target);
    }

    for (int i = 0; i < controller->getNumOfBasesInView(); ++i) {
        const Base* base = controller->getBaseInView(i);
        if (!base->isEnemy() && !base->isNeutral())
            continue;
        const Coord target = base->getCoord();
        attackTarget(controller, base);
        if (friends > 1)
            controller->moveTo(target);
        broadcastCoord(controller, target);
    }

    // A robot that shoots this call ignores reports. Otherwise it heads for the first received
    // message's coordinate and, unless it is already transmitting, relays that message unchanged.
    if (controller->isShooting())
        return;
    if (controller->getNumOfMessages() <= 0)
        return;
    const Message* message = controller->getMessage(0);
    controller->moveTo(Coord(message->read(0), message->read(1)));
    if (controller->isTransmitting())
        return;
    controller->getOwnMessage()->copy(*message);
    controller->transmit();
}

} // namespace krellix
