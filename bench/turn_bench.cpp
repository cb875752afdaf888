// Whole turns of a large battle of built-in robots: a 100 x 100 map, 8 teams
// of smartbot with 8 bases each, measured once the armies have grown.
// The figure to watch is robot_turns (robot programs run, and their turn
// settled, per second of playTurn + endTurn).

#include "krellix/BuiltinScripts.h"
#include "krellix/GameWorld.h"
#include "krellix/LocalScript.h"
#include "krellix/Random.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/TurnResolver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>

namespace {

constexpr int TEAMS = 8;
constexpr int BASES_PER_TEAM = 8;
constexpr int WARM_UP_TURNS = 400;

class Battle {
public:
    Battle() : program(krellix::smartbot), resolver(&world)
    {
        world.setMap(std::make_shared<krellix::RectangularGameMap>(100, 100));
        for (int team = 0; team < TEAMS; ++team)
            world.addTeam("team " + std::to_string(team), &program);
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

private:
    krellix::GameWorld world;
    krellix::LocalScript program;
    krellix::TurnResolver resolver;
};

void BM_SmartbotBattleTurn(benchmark::State& state)
{
    // Built once: later runs continue the same battle.
    static Battle battle;
    std::size_t robotTurns = 0;
    for (auto _ : state)
        robotTurns += battle.playTurn();
    state.counters["robot_turns"] = benchmark::Counter(static_cast<double>(robotTurns), benchmark::Counter::kIsRate);
    state.counters["robots_per_turn"] =
        benchmark::Counter(static_cast<double>(robotTurns) / static_cast<double>(state.iterations()));
    state.counters["teams_alive"] = battle.teamsWithRobots();
}

BENCHMARK(BM_SmartbotBattleTurn)->Unit(benchmark::kMillisecond);

} // namespace
