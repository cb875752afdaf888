/*
 * Builds the value snapshots of a world: one record per robot and base for a turn, plus the map's
 * cells and the teams. Each record is filled from its object's getters at construction. The base
 * and robot records share the ActiveGameObjectState part, which carries team, hitpoints, cooldown
 * and position.
 */
#include "krellix/ActiveGameObjectState.h"
#include "krellix/BaseState.h"
#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix/GameWorld.h"
#include "krellix/RobotState.h"

namespace krellix {

ActiveGameObjectState::ActiveGameObjectState(const ActiveGameObject& object)
    : id(object.getId()), teamId(object.getTeam() ? object.getTeam()->getId() : -1), hitpoints(object.getHitpoints()),
      damage(object.getDamage()), cooldown(object.getCooldown()), coord(object.getCoord()),
      maxHitpoints(object.getMaxHitpoints()), maxCooldown(object.getMaxCooldown())
{
}

RobotState::RobotState(const GameRobot& robot)
    : ActiveGameObjectState(robot), moving(robot.isMoving()), shooting(robot.isShooting()),
      transmitting(robot.isTransmitting()), shootCoord(robot.getShootCoord()), moveCoord(robot.getMoveCoord()),
      viewDistance(robot.getViewDistance()), shootDistance(robot.getShootDistance()),
      transmitDistance(robot.getTransmitDistance()), debugText(robot.getDebugText()), workUsed(robot.getWorkUsed()),
      budgetExceeded(robot.isBudgetExceeded())
{
}

BaseState::BaseState(const GameBase& base)
    : ActiveGameObjectState(base), attackTeamId(base.getAttackTeam() ? base.getAttackTeam()->getId() : -1)
{
}

GameState::GameState(const GameWorld& world, std::int32_t iterationNumber) : iteration(iterationNumber)
{
    // Reserving first gives each list one allocation. The states keep the world's order, which is
    // ascending id.
    robots.reserve(world.getRobots().size());
    for (const GameRobot* robot : world.getRobots())
        robots.emplace_back(*robot);
    bases.reserve(world.getBases().size());
    for (const GameBase* base : world.getBases())
        bases.emplace_back(*base);
    // The whole forfeit list is copied, so every snapshot carries all forfeits up to its turn.
    forfeits = world.getForfeits();
}

GameInitState::GameInitState(const GameWorld& world)
{
    // Without a map the cell list stays empty; the teams are still listed, in creation order.
    if (world.getMap())
        cells = world.getMap()->getAllCoords();
    for (const Team* team : world.getTeams())
        teams.push_back(TeamInfo{team->getId(), team->getName()});
}

} // namespace krellix
