#include "krellix/AngelScript.h"
#include "krellix/BuiltinScripts.h"
#include "krellix/GameWorld.h"
#include "krellix/LocalScript.h"
#include "krellix/Random.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/ScriptRobotController.h"
#include "krellix/TurnResolver.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

// The smartbot script against the built-in smartbot, each running every
// robot of the same large battle: a 100 by 100 map, 8 teams with 8 bases
// each, after WARM_UP_TURNS turns of built-in play. Reported as robot-turns
// per second; the script should cost at most three times the built-in.
namespace {

constexpr int MAP_SIZE = 100;
constexpr int TEAMS = 8;
constexpr int BASES_PER_TEAM = 8;
constexpr int WARM_UP_TURNS = 400;

struct LargeBattle {
    krellix::LocalScript program{krellix::smartbot};
    std::shared_ptr<krellix::GameWorld> world = std::make_shared<krellix::GameWorld>();

    LargeBattle()
    {
        world->setMap(std::make_shared<krellix::RectangularGameMap>(MAP_SIZE, MAP_SIZE));
        for (int team = 0; team < TEAMS; ++team)
            world->addTeam("team " + std::to_string(team), &program);
        world->placeBases(TEAMS * BASES_PER_TEAM, 0, 2024);
        krellix::seedRandom(1);
        krellix::TurnResolver resolver(world.get());
        for (int turn = 0; turn < WARM_UP_TURNS; ++turn) {
            resolver.playTurn();
            resolver.endTurn();
        }
        // The next turn's views, on which the programs are then run again and again.
        resolver.playTurn();
    }
};

LargeBattle& battle()
{
    static LargeBattle instance;
    return instance;
}

// Runs the program for every living robot, as the turn's program phase does.
void runPrograms(benchmark::State& state, krellix::Script& program)
{
    krellix::GameWorld& world = *battle().world;
    krellix::GameMap* map = world.getMap().get();
    krellix::ScriptViewArena arena;
    krellix::seedRandom(1);
    std::int64_t robotTurns = 0;
    for (auto _ : state) {
        for (krellix::GameRobot* robot : world.getRobots()) {
            robot->clearIntents();
            krellix::ScriptRobotController controller(robot, map, &arena);
            program.execute(&controller);
        }
        robotTurns += static_cast<std::int64_t>(world.getRobots().size());
    }
    state.SetItemsProcessed(robotTurns);
    state.counters["robots"] = static_cast<double>(world.getRobots().size());
}

void BM_BuiltinSmartbot(benchmark::State& state)
{
    krellix::LocalScript program(krellix::smartbot);
    runPrograms(state, program);
}
BENCHMARK(BM_BuiltinSmartbot)->Unit(benchmark::kMicrosecond);

void BM_ScriptSmartbot(benchmark::State& state)
{
    krellix::AngelScript program("examples/robots/smartbot.as");
    runPrograms(state, program);
}
BENCHMARK(BM_ScriptSmartbot)->Unit(benchmark::kMicrosecond);

void BM_ScriptEmptyCall(benchmark::State& state)
{
    const std::string path = "bench-empty-call.as";
    std::ofstream(path) << "void execute(RobotController& c) {}\n";
    krellix::AngelScript program(path);
    std::remove(path.c_str());
    runPrograms(state, program);
}
BENCHMARK(BM_ScriptEmptyCall)->Unit(benchmark::kMicrosecond);

} // namespace
