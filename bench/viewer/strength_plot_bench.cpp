// The strength plot's cost per frame in a battle of 10,000 turns and 8 teams.
// Playback at 100 frames per second leaves 10 ms per frame for everything;
// the plot's share should stay well under 1 ms.
#include "krellix2d/StrengthPlot.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int TURNS = 10000;
constexpr int TEAMS = 8;
constexpr int ROBOTS = 2000;
constexpr int BASES = 64;

std::vector<krellix2d::StrengthPlot::Team> makeTeams()
{
    static const Qt::GlobalColor colors[] = {Qt::red,     Qt::green, Qt::yellow,  Qt::blue,
                                             Qt::magenta, Qt::cyan,  Qt::darkRed, Qt::darkGreen};
    std::vector<krellix2d::StrengthPlot::Team> teams;
    for (int team = 0; team < TEAMS; ++team)
        teams.push_back({team, QString("Team %1").arg(team), QColor(colors[team])});
    return teams;
}

// Team strengths rise and fall over hundreds of turns, with a robot or two
// built or lost from one turn to the next; bases change hands now and then.
krellix::GameState makeFrame(int turn)
{
    krellix::GameState state;
    state.iteration = turn;
    std::int32_t id = 0;
    for (int team = 0; team < TEAMS; ++team) {
        const int count = static_cast<int>(ROBOTS / TEAMS * (1 + 0.8 * std::sin(turn / 700.0 + team))) + turn % 3;
        for (int i = 0; i < count; ++i) {
            krellix::RobotState robot;
            robot.id = id++;
            robot.teamId = team;
            state.robots.push_back(robot);
        }
    }
    for (int id = 0; id < BASES; ++id) {
        krellix::BaseState base;
        base.id = id;
        base.teamId = (id + turn / 400) % (TEAMS + 1) - 1;
        state.bases.push_back(base);
    }
    return state;
}

// A plot as wide as a maximised window's dock, with the whole battle recorded.
struct Fixture {
    Fixture() : image(1600, 200, QImage::Format_ARGB32_Premultiplied)
    {
        plot.resize(image.size());
        plot.setTeams(makeTeams());
        for (int turn = 0; turn < TURNS; ++turn)
            plot.addFrame(makeFrame(turn));
        render();
    }

    void render()
    {
        QPainter painter(&image);
        plot.render(&painter);
    }

    const krellix::GameState frames[2] = {makeFrame(TURNS), makeFrame(TURNS + 1)};
    krellix2d::StrengthPlot plot;
    QImage image;
};

// A live game: a frame arrives, is counted, the cursor moves and the curves are drawn again.
void BM_StrengthPlotFrameArrives(benchmark::State& state)
{
    Fixture fixture;
    int turn = TURNS;
    for (auto _ : state) {
        fixture.plot.addFrame(fixture.frames[turn % 2]);
        fixture.plot.setCurrentFrame(turn);
        fixture.render();
        ++turn;
    }
}
BENCHMARK(BM_StrengthPlotFrameArrives)->Unit(benchmark::kMillisecond);

// The worst case for drawing: every team's count swings across the whole
// scale from one turn to the next, so every pixel column is a full bar.
void BM_StrengthPlotFrameArrivesSwinging(benchmark::State& state)
{
    krellix2d::StrengthPlot plot;
    QImage image(1600, 200, QImage::Format_ARGB32_Premultiplied);
    plot.resize(image.size());
    plot.setTeams(makeTeams());
    krellix::GameState frames[2] = {makeFrame(0), makeFrame(0)};
    for (krellix::RobotState& robot : frames[1].robots)
        robot.teamId = (robot.teamId + 4) % TEAMS;
    for (int turn = 0; turn < TURNS; ++turn)
        plot.addFrame(frames[turn % 2]);
    int turn = TURNS;
    for (auto _ : state) {
        plot.addFrame(frames[turn % 2]);
        plot.setCurrentFrame(turn++);
        QPainter painter(&image);
        plot.render(&painter);
    }
}
BENCHMARK(BM_StrengthPlotFrameArrivesSwinging)->Unit(benchmark::kMillisecond);

// Drawing the whole battle anew, as after a resize, when an axis runs out
// of room (a few times in a battle) or when the axes are fitted after the
// frames stop arriving.
void BM_StrengthPlotRedraw(benchmark::State& state)
{
    Fixture fixture;
    int width = fixture.image.width();
    for (auto _ : state) {
        width ^= 1;
        fixture.plot.resize(width, fixture.image.height());
        fixture.render();
    }
}
BENCHMARK(BM_StrengthPlotRedraw)->Unit(benchmark::kMillisecond);

// Counting alone, as every arriving frame pays it even when the plot is hidden.
void BM_StrengthPlotCount(benchmark::State& state)
{
    Fixture fixture;
    int turn = TURNS;
    for (auto _ : state)
        fixture.plot.addFrame(fixture.frames[turn++ % 2]);
    state.SetItemsProcessed(state.iterations() * (ROBOTS + BASES));
}
BENCHMARK(BM_StrengthPlotCount)->Unit(benchmark::kMicrosecond);

// Playing a finished recording back: only the cursor moves.
void BM_StrengthPlotCursorMoves(benchmark::State& state)
{
    Fixture fixture;
    int turn = 0;
    for (auto _ : state) {
        fixture.plot.setCurrentFrame(turn);
        fixture.render();
        turn = (turn + 1) % TURNS;
    }
}
BENCHMARK(BM_StrengthPlotCursorMoves)->Unit(benchmark::kMillisecond);

} // namespace
