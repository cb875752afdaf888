/*
 * Builds a game's end result from the world: the winner, robot and base counts for each team,
 * neutral bases, the placement seed and the forfeits.
 */
#include "krellix/GameResult.h"

#include "krellix/GameWorld.h"

namespace krellix {

GameResult::GameResult(const GameWorld& world, std::int32_t turnsPlayed)
    : turns(turnsPlayed), seed(world.getPlacementSeed()), forfeits(world.getForfeits())
{
    if (const Team* team = world.winner()) {
        // A survivor that forfeited leaves winnerId at -1, so hasWinner stays false.
        if (team->hasForfeited()) {
            survivorForfeited = true;
        } else {
            winnerId = team->getId();
            winnerName = team->getName();
        }
    }
    for (const Team* team : world.getTeams())
        teams.push_back(
            TeamResult{team->getId(), team->getName(), world.countRobots(team->getId()), 0, team->getProgramName()});
    for (const GameBase* base : world.getBases()) {
        const Team* owner = base->getTeam();
        if (!owner) {
            ++neutralBases;
            continue;
        }
        // An owned base adds one to the entry whose id matches its owner; an owner without an
        // entry adds nothing.
        for (TeamResult& team : teams)
            if (team.id == owner->getId())
                ++team.bases;
    }
}

} // namespace krellix
