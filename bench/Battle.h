#pragma once

// The large battle the turn benchmarks play: a 100 x 100 map, 8 teams of one
// program with 8 bases each, after 400 turns of warming up.

#include "krellix/GameWorld.h"
#include "krellix/Random.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/Script.h"
#include "krellix/TurnResolver.h"

#include <memory>
#include <set>
#include <string>

namespace bench {

class Battle {
public:
    static constexpr int TEAMS = 8;
    static constexpr int BASES_PER_TEAM = 8;
    static constexpr int WARM_UP_TURNS = 400;

    explicit Battle(krellix::Script* program) : resolver(&world)
    {
        world.setMap(std::make_shared<krellix::RectangularGameMap>(100, 100));
        for (int team = 0; team < TEAMS; ++team)
            world.addTeam("team " + std::to_string(team), program);
        world.placeBases(TEAMS * BASES_PER_TEAM, 0, 2024);
        krellix::seedRandom(1);
        for (int turn = 0; turn < WARM_UP_TURNS; ++turn)
            playTurn();
    }

    // The number of robots that played.
    std::size_t playTurn()
    {
        resolver.playTurn();
        const std::size_t robots = world.getRobots().size();
        resolver.endTurn();
        return robots;
    }

    int teamsWithRobots() const
    {
        std::set<const krellix::Team*> teams;
        for (const krellix::GameRobot* robot : world.getRobots())
            teams.insert(robot->getTeam());
        return static_cast<int>(teams.size());
    }

    const krellix::GameWorld& getWorld() const { return world; }

private:
    krellix::GameWorld world;
    krellix::TurnResolver resolver;
};

} // namespace bench
