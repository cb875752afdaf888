// A native robot: it stands off and shoots the weakest enemy in range, closes
// in on anything else it sees, and otherwise patrols in a straight line,
// turning when blocked. It uses only the robot SDK headers.
#include "krellix/RobotController.h"

namespace {

using krellix::Base;
using krellix::Coord;
using krellix::Robot;
using krellix::RobotController;

// Memory slot holding the patrol heading (1..6) between turns.
constexpr int HEADING = 0;

const Robot* weakestEnemyInShootRange(const RobotController* controller)
{
    const Robot* weakest = nullptr;
    for (int i = 0; i < controller->getNumOfRobotsInView(); ++i) {
        const Robot* robot = controller->getRobotInView(i);
        if (!robot->isEnemy() || !robot->isInShootRange())
            continue;
        if (!weakest || robot->getHitpoints() < weakest->getHitpoints())
            weakest = robot;
    }
    return weakest;
}

const krellix::Object* nearestTarget(const RobotController* controller)
{
    const krellix::Object* nearest = nullptr;
    auto consider = [&nearest](const krellix::Object* object) {
        if ((object->isEnemy() || object->isNeutral())
            && (!nearest || object->getDistanceTo() < nearest->getDistanceTo()))
            nearest = object;
    };
    for (int i = 0; i < controller->getNumOfRobotsInView(); ++i)
        consider(controller->getRobotInView(i));
    for (int i = 0; i < controller->getNumOfBasesInView(); ++i)
        consider(controller->getBaseInView(i));
    return nearest;
}

void patrol(RobotController* controller)
{
    krellix::Message* memory = controller->getMemory();
    int heading = memory->read(HEADING);
    if (heading < krellix::DIR_NE || heading > krellix::DIR_NW)
        heading = krellix::DIR_E;
    for (int turns = 0; turns < 6 && !controller->canMoveAt(heading); ++turns)
        heading = heading % 6 + 1;
    memory->write(HEADING, heading);
    controller->moveAt(heading);
}

} // namespace

// The debug text tells the spectators which of its rules the robot follows.
extern "C" void execute(krellix::RobotController* controller)
{
    if (controller->canShoot()) {
        if (const Robot* target = weakestEnemyInShootRange(controller)) {
            controller->shootAt(target->getCoord());
            controller->setDebugText("shoot the weakest enemy in range");
            return;
        }
    }
    if (const krellix::Object* target = nearestTarget(controller)) {
        if (target->isInShootRange()) {
            if (controller->canShoot())
                controller->shootAt(target->getCoord());
            controller->setDebugText(controller->canShoot() ? "shoot" : "wait for the weapon");
        } else {
            controller->moveTo(target->getCoord());
            controller->setDebugText("close in");
        }
        return;
    }
    patrol(controller);
    controller->setDebugText("patrol");
}
