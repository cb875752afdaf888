// The whole paint path of the battlefield, frame after frame: the player
// steps through a battle recorded to disk, reading each frame back, the
// scene is brought to it, and the view paints it into an offscreen image
// the size of a 1280 x 800 window. Playback at 100 frames per second leaves
// 10 ms per frame for a 2,000-robot battle on a 100 x 100 map; the goal for
// 10,000 robots on a 300 x 200 map is 40 ms. The field is drawn again only
// when the view is zoomed, scrolled or resized; that cost is measured apart.
#include "MyGraphicsView.h"
#include "krellix/FrameStore.h"
#include "krellix2d/Player.h"
#include "krellix2d/Scene.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr int TEAMS = 4;
constexpr int FRAMES = 64;

krellix::GameInitState makeInitState(int width, int height)
{
    krellix::GameInitState state;
    for (int row = 0; row < height; ++row)
        for (int column = -(row / 2); column <= width - 1 - row / 2; ++column)
            state.cells.push_back(krellix::Coord(column, row));
    for (int team = 0; team < TEAMS; ++team)
        state.teams.push_back(krellix::TeamInfo{team, "Team " + std::to_string(team)});
    return state;
}

// Robots scattered over the map at random (with a fixed seed), each stepping
// back and forth between its cell and a neighbour; a third shoot at a
// neighbouring cell in every frame, cooldowns and hit points change, a few
// robots are over their budget and a few report a debug text.
std::vector<krellix::GameState> makeBattle(const krellix::GameInitState& init, int robots, int bases)
{
    std::set<krellix::Coord> onMap(init.cells.begin(), init.cells.end());
    const auto neighbourOnMap = [&onMap](const krellix::Coord& cell, int first) {
        for (int k = 0; k < 6; ++k) {
            const krellix::Coord neighbour = cell.atDirection(1 + (first + k) % 6);
            if (onMap.count(neighbour))
                return neighbour;
        }
        return cell;
    };
    std::vector<std::size_t> order(init.cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));

    std::vector<krellix::GameState> frames;
    for (int iteration = 0; iteration < FRAMES; ++iteration) {
        krellix::GameState state;
        state.iteration = iteration;
        for (int id = 0; id < robots; ++id) {
            krellix::RobotState robot;
            robot.id = id;
            robot.teamId = id % TEAMS;
            const krellix::Coord home = init.cells[order[static_cast<std::size_t>(id)]];
            const krellix::Coord away = neighbourOnMap(home, id);
            robot.coord = (iteration + id) % 2 ? away : home;
            robot.maxHitpoints = 10;
            robot.hitpoints = 1 + (id + iteration) % 10;
            robot.maxCooldown = 3;
            robot.cooldown = (id + iteration) % 4;
            robot.shooting = (id + iteration) % 3 == 0;
            robot.shootCoord = neighbourOnMap(robot.coord, id + iteration);
            robot.moving = !robot.shooting;
            robot.moveCoord = (iteration + id) % 2 ? home : away;
            robot.viewDistance = 5;
            robot.shootDistance = 3;
            robot.transmitDistance = 4;
            robot.budgetExceeded = id % 97 == 0;
            if (id % 50 == 0)
                robot.debugText = "heading east";
            state.robots.push_back(robot);
        }
        for (int id = 0; id < bases; ++id) {
            krellix::BaseState base;
            base.id = id;
            base.teamId = id < bases * 3 / 4 ? id % TEAMS : -1;
            base.coord = init.cells[order[order.size() - 1 - static_cast<std::size_t>(id)]];
            base.maxHitpoints = 20;
            base.hitpoints = 20 - (id + iteration) % 5;
            base.maxCooldown = 5;
            base.cooldown = (id + iteration) % 6;
            base.attackTeamId = iteration % 2 ? id % TEAMS : -1;
            state.bases.push_back(base);
        }
        frames.push_back(std::move(state));
    }
    return frames;
}

enum class Zoom { Fit, Close };

// The last frame painted goes to the build's artifacts folder for a person to look at.
void saveForPeople(const QImage& image, const char* name)
{
    const QString directory = QString(KRELLIX_BINARY_DIR) + "/artifacts";
    if (QDir().mkpath(directory))
        image.save(directory + "/" + name);
}

// A battle recorded to disk, played back in a 1280 x 800 view.
struct Viewing {
    Viewing(int width, int height, int robots, int bases, Zoom zoom) : scene(&view)
    {
        view.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        view.resize(1280, 800);
        view.show(); // lays the viewport out at its full size
        QApplication::processEvents();
        const krellix::GameInitState init = makeInitState(width, height);
        scene.init(init);
        view.fitScene();
        if (zoom == Zoom::Close) {
            view.resetZoom();
            view.zoomIn(1.5);
            view.centerOn(scene.getCellPosition(init.cells[init.cells.size() / 2]));
        }
        frames = std::make_shared<krellix::FrameStore>(directory.filePath("battle.krx").toStdString());
        frames->begin(krellix::ReplayMetadata(), init);
        for (const krellix::GameState& frame : makeBattle(init, robots, bases))
            frames->append(frame);
        player = std::make_unique<krellix2d::Player>(frames);
        // Recorded by someone else, as a session's frames are: the player is told how many there are.
        player->setFrameCount(frames->getFrameCount());
        QObject::connect(player.get(), &krellix2d::Player::frameChanged,
                         [this](const krellix::GameState&) { scene.update(player->getShownFrame()); });
        image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }

    void paint() { view.viewport()->render(&image); }

    QTemporaryDir directory;
    MyGraphicsView view;
    krellix2d::Scene scene;
    std::shared_ptr<krellix::FrameStore> frames;
    std::unique_ptr<krellix2d::Player> player;
    QImage image;
};

void playBattle(benchmark::State& state, int width, int height, int robots, int bases, Zoom zoom, const char* imageName)
{
    Viewing viewing(width, height, robots, bases, zoom);
    viewing.player->last();
    viewing.paint();
    for (auto _ : state) {
        if (viewing.player->isAtEnd())
            viewing.player->first();
        else
            viewing.player->next();
        viewing.paint();
    }
    state.counters["robots"] = robots;
    if (viewing.player->getShownFrame()->robots.size() != static_cast<std::size_t>(robots))
        state.SkipWithError("the frames painted were not the battle's");
    saveForPeople(viewing.image, imageName);
}

void BM_Play100x100With2000RobotsFit(benchmark::State& state)
{
    playBattle(state, 100, 100, 2000, 64, Zoom::Fit, "paint-100x100-fit.png");
}
BENCHMARK(BM_Play100x100With2000RobotsFit)->Unit(benchmark::kMillisecond);

void BM_Play100x100With2000RobotsClose(benchmark::State& state)
{
    playBattle(state, 100, 100, 2000, 64, Zoom::Close, "paint-100x100-close.png");
}
BENCHMARK(BM_Play100x100With2000RobotsClose)->Unit(benchmark::kMillisecond);

void BM_Play300x200With10000RobotsFit(benchmark::State& state)
{
    playBattle(state, 300, 200, 10000, 60, Zoom::Fit, "paint-300x200-fit.png");
}
BENCHMARK(BM_Play300x200With10000RobotsFit)->Unit(benchmark::kMillisecond);

void BM_Play300x200With10000RobotsClose(benchmark::State& state)
{
    playBattle(state, 300, 200, 10000, 60, Zoom::Close, "paint-300x200-close.png");
}
BENCHMARK(BM_Play300x200With10000RobotsClose)->Unit(benchmark::kMillisecond);

// The field drawn anew, as after a zoom step or a resize, with one frame on it.
void redrawField(benchmark::State& state, int width, int height, int robots, Zoom zoom)
{
    Viewing viewing(width, height, robots, 10, zoom);
    viewing.player->last();
    for (auto _ : state) {
        viewing.view.resetCachedContent();
        viewing.paint();
    }
}

void BM_Redraw100x100Fit(benchmark::State& state)
{
    redrawField(state, 100, 100, 2000, Zoom::Fit);
}
BENCHMARK(BM_Redraw100x100Fit)->Unit(benchmark::kMillisecond);

void BM_Redraw300x200Fit(benchmark::State& state)
{
    redrawField(state, 300, 200, 10000, Zoom::Fit);
}
BENCHMARK(BM_Redraw300x200Fit)->Unit(benchmark::kMillisecond);

void BM_Redraw300x200Close(benchmark::State& state)
{
    redrawField(state, 300, 200, 10000, Zoom::Close);
}
BENCHMARK(BM_Redraw300x200Close)->Unit(benchmark::kMillisecond);

} // namespace
