// Scene::update for a crowded frame: 2,000 robots and 64 bases on a 100x100
// map. Playback at 100 frames per second leaves 10 ms per frame for
// everything; the scene's share should stay within 5 ms.
#include "krellix2d/Scene.h"

#include <QGraphicsView>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int WIDTH = 100;
constexpr int HEIGHT = 100;
constexpr int ROBOTS = 2000;
constexpr int BASES = 64;
constexpr int TEAMS = 4;

krellix::GameInitState makeInitState()
{
    krellix::GameInitState state;
    for (int row = 0; row < HEIGHT; ++row)
        for (int column = -(row / 2); column <= WIDTH - 1 - row / 2; ++column)
            state.cells.push_back(krellix::Coord(column, row));
    for (int team = 0; team < TEAMS; ++team)
        state.teams.push_back(krellix::TeamInfo{team, "Team " + std::to_string(team)});
    return state;
}

// Robots spread over the map; in odd frames every robot has moved one cell
// east, a third of them shoot and cooldowns and hit points change.
krellix::GameState makeFrame(const krellix::GameInitState& init, int iteration)
{
    krellix::GameState state;
    state.iteration = iteration;
    const int shift = iteration % 2;
    for (int id = 0; id < ROBOTS; ++id) {
        krellix::RobotState robot;
        robot.id = id;
        robot.teamId = id % TEAMS;
        robot.coord = init.cells[static_cast<std::size_t>(id * 4 + shift)];
        robot.maxHitpoints = 10;
        robot.hitpoints = 1 + (id + iteration) % 10;
        robot.maxCooldown = 3;
        robot.cooldown = (id + iteration) % 4;
        robot.shooting = (id + iteration) % 3 == 0;
        robot.shootCoord = robot.coord.atDirection(1 + id % 6);
        robot.moving = !robot.shooting;
        robot.moveCoord = robot.coord.atDirection(2);
        robot.viewDistance = 5;
        robot.shootDistance = 3;
        robot.transmitDistance = 4;
        state.robots.push_back(robot);
    }
    for (int id = 0; id < BASES; ++id) {
        krellix::BaseState base;
        base.id = id;
        base.teamId = id < 48 ? id % TEAMS : -1;
        base.coord = init.cells[static_cast<std::size_t>(id * 150 + 2)];
        base.maxHitpoints = 20;
        base.hitpoints = 20 - (id + iteration) % 5;
        base.maxCooldown = 5;
        base.cooldown = (id + iteration) % 6;
        base.attackTeamId = iteration % 2 ? id % TEAMS : -1;
        state.bases.push_back(base);
    }
    return state;
}

void BM_SceneUpdate(benchmark::State& state)
{
    QGraphicsView view;
    krellix2d::Scene scene(&view);
    const krellix::GameInitState init = makeInitState();
    scene.init(init);
    const krellix::GameState frames[] = {makeFrame(init, 0), makeFrame(init, 1)};
    scene.update(frames[1]); // items exist from here on, as after the first frame of a game
    int i = 0;
    for (auto _ : state) {
        scene.update(frames[i]);
        i ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * (ROBOTS + BASES));
}
BENCHMARK(BM_SceneUpdate)->Unit(benchmark::kMillisecond);

void BM_SceneFirstFrame(benchmark::State& state)
{
    QGraphicsView view;
    const krellix::GameInitState init = makeInitState();
    const krellix::GameState frame = makeFrame(init, 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<krellix2d::Scene>(&view);
        scene->init(init);
        state.ResumeTiming();
        scene->update(frame);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace
