#include "krellix/TurnResolver.h"

#include "krellix/GameWorld.h"
#include "krellix/Script.h"
#include "krellix/ScriptRobotController.h"

#include <map>

namespace krellix {

TurnResolver::TurnResolver(GameWorld* world) : world(world) {}

void TurnResolver::playTurn()
{
    constructRobots();
    perceive();
    runPrograms();
    resolveShots();
    deliverMessages();
    resolveMoves();
}

void TurnResolver::constructRobots()
{
    for (GameBase* base : world->getBases())
        if (base->canConstruct())
            world->constructRobot(base);
}

void TurnResolver::perceive()
{
    const GameMap& map = *world->getMap();
    for (GameRobot* robot : world->getRobots()) {
        robot->clearView();
        cellsInRange.clear();
        map.getCellsWithin(robot->getCoord(), robot->getViewDistance(), cellsInRange);
        for (const GameCell* cell : cellsInRange) {
            if (cell->getCoord() == robot->getCoord())
                continue;
            if (GameRobot* seen = cell->getRobot())
                robot->addRobotInView(seen);
            else if (GameBase* base = cell->getBase())
                robot->addBaseInView(base);
        }
    }
}

void TurnResolver::runPrograms()
{
    GameMap* map = world->getMap().get();
    for (GameRobot* robot : world->getRobots()) {
        if (robot->isDead())
            continue;
        robot->clearIntents();
        Script* script = robot->getTeam()->getScript();
        if (!script)
            continue;
        ScriptRobotController controller(robot, map, &viewArena);
        script->execute(&controller);
    }
}

void TurnResolver::resolveShots()
{
    for (GameRobot* robot : world->getRobots())
        robot->clearDamage();
    for (GameBase* base : world->getBases()) {
        base->clearDamage();
        base->setAttackTeam(nullptr);
    }

    const GameMap& map = *world->getMap();
    contestedBases.clear();
    for (GameRobot* shooter : world->getRobots()) {
        if (!shooter->isShooting())
            continue;
        const GameCell* cell = map.getCell(shooter->getShootCoord());
        if (!cell)
            continue;
        if (GameRobot* target = cell->getRobot()) {
            target->addDamage(1);
        } else if (GameBase* base = cell->getBase()) {
            base->addDamage(1);
            if (!base->getAttackTeam())
                base->setAttackTeam(shooter->getTeam());
            else if (base->getAttackTeam() != shooter->getTeam())
                contestedBases.push_back(base);
        }
    }
    for (GameBase* base : contestedBases)
        base->setAttackTeam(nullptr);
}

void TurnResolver::deliverMessages()
{
    for (GameRobot* robot : world->getRobots())
        robot->clearMessages();

    const GameMap& map = *world->getMap();
    for (GameRobot* sender : world->getRobots()) {
        if (!sender->isTransmitting())
            continue;
        cellsInRange.clear();
        map.getCellsWithin(sender->getCoord(), sender->getTransmitDistance(), cellsInRange);
        for (const GameCell* cell : cellsInRange) {
            GameRobot* receiver = cell->getRobot();
            if (receiver && receiver != sender && !sender->isEnemy(*receiver))
                receiver->receiveMessage(*sender->getOwnMessage());
        }
    }
}

void TurnResolver::resolveMoves()
{
    std::map<Coord, std::vector<GameRobot*>> claims;
    for (GameRobot* robot : world->getRobots())
        if (!robot->isDead())
            claims[robot->getDestination()].push_back(robot);

    for (;;) {
        std::vector<Coord> contested;
        for (const auto& claim : claims)
            if (claim.second.size() >= 2)
                contested.push_back(claim.first);
        if (contested.empty())
            return;
        for (const Coord& coord : contested) {
            auto found = claims.find(coord);
            std::vector<GameRobot*> claimants = std::move(found->second);
            claims.erase(found);
            for (GameRobot* robot : claimants) {
                robot->cancelMove();
                claims[robot->getDestination()].push_back(robot);
            }
        }
    }
}

void TurnResolver::endTurn()
{
    doomedRobots.clear();
    for (GameRobot* robot : world->getRobots())
        if (robot->isDead())
            doomedRobots.push_back(robot);
    world->removeRobots(doomedRobots);

    GameMap* map = world->getMap().get();
    for (GameRobot* robot : world->getRobots()) {
        if (robot->isMoving())
            map->moveObject(robot, robot->getMoveCoord());
        robot->finishTurn();
    }
    for (GameBase* base : world->getBases())
        base->finishTurn();
}

} // namespace krellix
