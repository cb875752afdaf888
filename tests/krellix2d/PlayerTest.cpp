/*
 * Tests Player, which steps through frames kept in a TemporaryRecording's frame store and emits
 * frameChanged with the frame to show. Frames are added with newFrame, and navigation calls or a
 * timer choose the index. Each test frame has one base whose id equals its iteration, so shown()
 * maps an emitted state back to its number, and a Recorder lists each emission. The cases pin down
 * clamping into the recording, the empty frame when nothing is recorded or read, timer intervals
 * from setFPS, playback and pausing, disk reads, and how a damaged file is reported.
 */
#include "krellix2d/Player.h"
#include "support/TemporaryRecording.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <vector>

using krellix2d::Player;
using krellix2d::test::TemporaryRecording;

namespace {

// Frame i has iteration i and one base with id i, so that the empty frame
// (no bases) can be told apart from frame 0.
krellix::GameState frame(int iteration)
{
    krellix::GameState state;
    state.iteration = iteration;
    krellix::BaseState base;
    base.id = iteration;
    state.bases.push_back(base);
    return state;
}

// Base ids in the test frames are never negative, so -1 cannot be mistaken for a frame.
constexpr int EMPTY = -1;

// What the player showed: the frame number, or EMPTY for the empty frame.
int shown(const krellix::GameState& state)
{
    return state.bases.empty() ? EMPTY : state.bases.front().id;
}

class Recorder {
public:
    // The connection has no context object, so it lasts as long as the player. The Recorder must
    // outlive every emission that reaches it.
    explicit Recorder(Player& player)
    {
        QObject::connect(&player, &Player::frameChanged,
                         [this](const krellix::GameState& state) { this->frames.push_back(shown(state)); });
    }
    std::vector<int> frames;
};

// Appends frames 0 to count-1. Appending alone does not emit: recorders attached before newFrame
// see nothing until navigation.
void record(Player& player, int count)
{
    for (int i = 0; i < count; ++i)
        player.newFrame(frame(i));
}

struct NavigationCase {
    const char* name;
    int recorded;
    std::function<void(Player&)> actions;
    std::vector<int> expected;
};

TEST(Player, NavigationClampsToTheRecording)
{
    // Each navigation call emits once, even when clamping leaves the same frame. Before any call
    // the index is 0, so next alone gives 1, and prev alone gives 0.
    const std::vector<NavigationCase> cases = {
        {"start with no frames shows the empty frame", 0, [](Player& p) { p.start(); }, {EMPTY}},
        {"next and prev with no frames stay on the empty frame",
         0,
         [](Player& p) {
             p.next();
             p.prev();
             p.setCurrentFrame(3);
         },
         {EMPTY, EMPTY, EMPTY}},
        {"start shows frame 0", 3, [](Player& p) { p.start(); }, {0}},
        {"next steps forward",
         3,
         [](Player& p) {
             p.next();
             p.next();
         },
         {1, 2}},
        {"next on the last frame repeats it",
         3,
         [](Player& p) {
             p.setCurrentFrame(2);
             p.next();
         },
         {2, 2}},
        {"prev on frame 0 repeats it",
         3,
         [](Player& p) {
             p.prev();
             p.prev();
         },
         {0, 0}},
        {"a negative index shows frame 0", 3, [](Player& p) { p.setCurrentFrame(-5); }, {0}},
        {"an index past the end shows the last frame", 3, [](Player& p) { p.setCurrentFrame(99); }, {2}},
        {"prev after clamping past the end goes one back from the last",
         3,
         [](Player& p) {
             p.setCurrentFrame(99);
             p.prev();
         },
         {2, 1}},
        {"first and last jump to the ends",
         4,
         [](Player& p) {
             p.setCurrentFrame(2);
             p.last();
             p.first();
             p.next();
         },
         {2, 3, 0, 1}},
        {"first and last with no frames show the empty frame",
         0,
         [](Player& p) {
             p.last();
             p.first();
         },
         {EMPTY, EMPTY}},
        {"start always returns to frame 0",
         3,
         [](Player& p) {
             p.setCurrentFrame(2);
             p.start();
         },
         {2, 0}},
    };
    // A new recording and player per case, so no frames or index carry over.
    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryRecording recording;
        Player player(recording.frames);
        record(player, c.recorded);
        Recorder recorder(player);
        c.actions(player);
        EXPECT_EQ(recorder.frames, c.expected);
    }
}

TEST(Player, LastFollowsTheGrowingRecordingAndTheIndexIsReported)
{
    TemporaryRecording recording;
    Player player(recording.frames);
    record(player, 3);
    Recorder recorder(player);
    player.last();
    // last follows the recording as it grows: 3 frames give index 2, and after two more frames it
    // gives 4. getFrame outside 0..4 returns the empty frame.
    EXPECT_EQ(player.getCurrentIndex(), 2);
    player.newFrame(frame(3));
    player.newFrame(frame(4));
    player.last();
    EXPECT_EQ(player.getCurrentIndex(), 4);
    EXPECT_EQ(recorder.frames, (std::vector<int>{2, 4}));
    EXPECT_EQ(shown(*player.getFrame(1)), 1);
    EXPECT_EQ(shown(*player.getFrame(5)), EMPTY);
    EXPECT_EQ(shown(*player.getFrame(-1)), EMPTY);
}

TEST(Player, FramesAppendedLaterAreReachedByNext)
{
    TemporaryRecording recording;
    Player player(recording.frames);
    Recorder recorder(player);
    player.start();
    player.next();
    player.newFrame(frame(0));
    player.newFrame(frame(1));
    EXPECT_EQ(player.getFrameCount(), 2);
    player.next();
    player.next();
    player.next();
    // start and next emit the empty frame while nothing is recorded, and the index stays 0. After
    // two appends, the first next reaches 1, and the later ones clamp to 1.
    EXPECT_EQ(recorder.frames, (std::vector<int>{EMPTY, EMPTY, 1, 1, 1}));
}

TEST(Player, SetFpsGivesTheTimerInterval)
{
    const struct {
        int fps;
        int interval;
    } cases[] = {{1, 1000}, {2, 500}, {3, 333}, {7, 142}, {30, 33}, {100, 10}, {500, 2}, {501, 1}, {5000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        TemporaryRecording recording;
        Player player(recording.frames);
        player.setFPS(c.fps);
        EXPECT_EQ(player.getDelay(), c.interval);
        EXPECT_EQ(player.getTimer().interval(), c.interval);
    }
}

TEST(Player, SetFpsNeverDividesByZero)
{
    TemporaryRecording recording;
    Player player(recording.frames);
    player.setFPS(0);
    // With 0 fps, the interval must still be positive.
    EXPECT_GT(player.getTimer().interval(), 0);
}

TEST(Player, PauseTogglesPlaybackWithoutMovingTheIndex)
{
    TemporaryRecording recording;
    Player player(recording.frames);
    record(player, 4);
    Recorder recorder(player);
    EXPECT_FALSE(player.getTimer().isActive());
    // Before any call, the timer is stopped at 500 ms and is a precise timer.
    EXPECT_EQ(player.getTimer().interval(), 500);
    EXPECT_EQ(player.getTimer().timerType(), Qt::PreciseTimer);

    player.pause(); // from stopped: plays at the current index
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(player.getTimer().isActive());
    // Pausing and resuming emit nothing. Only setCurrentFrame(2) and next emit, giving 2 and then
    // 3.
    player.setCurrentFrame(2);
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.getTimer().isActive());
    player.pause();
    EXPECT_TRUE(player.getTimer().isActive());
    player.next();
    EXPECT_EQ(recorder.frames, (std::vector<int>{2, 3}));
}

TEST(Player, TimerTicksPlayEveryFrameInOrderAndThenHoldTheLast)
{
    TemporaryRecording recording;
    Player player(recording.frames);
    record(player, 5);
    Recorder recorder(player);
    // A 1 ms delay and start emit frame 0 at once. Each tick then moves on, and once at 4 the
    // ticks keep emitting 4.
    player.setDelay(1);
    player.start();
    // Waits up to 5000 ms for eight emissions.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.frames.size() >= 8; }, 5000));
    player.pause();
    const std::vector<int> firstEight(recorder.frames.begin(), recorder.frames.begin() + 8);
    EXPECT_EQ(firstEight, (std::vector<int>{0, 1, 2, 3, 4, 4, 4, 4}));
}

TEST(Player, FrameAppendedWhilePausedWaitsForNavigation)
{
    TemporaryRecording recording;
    Player player(recording.frames);
    record(player, 1);
    Recorder recorder(player);
    player.start();
    player.pause();
    player.newFrame(frame(1));
    // 20 ms pass with no emission: a frame appended while paused is not shown until navigation
    // reaches it.
    QTest::qWait(20);
    EXPECT_EQ(recorder.frames, (std::vector<int>{0}));
    player.next();
    EXPECT_EQ(recorder.frames, (std::vector<int>{0, 1}));
}

TEST(Player, EmittedFrameIsTheRecordedSnapshot)
{
    TemporaryRecording recording;
    Player player(recording.frames);
    krellix::GameState state = frame(0);
    krellix::RobotState robot;
    robot.id = 7;
    robot.shooting = true;
    robot.shootCoord = krellix::Coord(3, 4);
    state.robots.push_back(robot);
    player.newFrame(state);
    const krellix::GameState* seen = nullptr;
    // Keeps the address of the emitted state, which must equal the frame that was appended.
    QObject::connect(&player, &Player::frameChanged, [&](const krellix::GameState& s) {
        EXPECT_EQ(s, state);
        seen = &s;
    });
    player.start();
    ASSERT_NE(seen, nullptr);
    // The frame shown stays whole while many more frames are recorded.
    for (int i = 1; i < 2000; ++i)
        player.newFrame(frame(i));
    // After 1999 more frames, the first frame shown must still be intact at the same address. That
    // address is the object that getShownFrame owns.
    EXPECT_EQ(*seen, state);
    EXPECT_EQ(seen, player.getShownFrame().get());
}

// Frames of a battle with robots that come, move and go, so that frames read
// back from their delta chunks differ from each other.
std::vector<krellix::GameState> battle(int count)
{
    std::vector<krellix::GameState> frames;
    for (int i = 0; i < count; ++i) {
        krellix::GameState state = frame(i);
        // Each frame has 50 robots whose first id is i/3, so every third frame one robot leaves
        // and one arrives. Coordinates, hitpoints and shooting change with i.
        for (int id = i / 3; id < i / 3 + 50; ++id) {
            krellix::RobotState robot;
            robot.id = id;
            robot.teamId = id % 3;
            robot.coord = krellix::Coord((id * 7 + i) % 40, id % 11);
            robot.hitpoints = 1 + (id + i) % 10;
            robot.shooting = (id + i) % 4 == 0;
            state.robots.push_back(robot);
        }
        frames.push_back(state);
    }
    return frames;
}

TEST(Player, ShowsEveryRecordedFrameInAnyOrderAsItWasRecorded)
{
    const std::vector<krellix::GameState> frames = battle(300);
    TemporaryRecording recording;
    Player player(recording.frames);
    for (const krellix::GameState& state : frames)
        player.newFrame(state);
    std::vector<int> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // A fixed seed gives the same order on each run, with each index visited once.
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    std::vector<krellix::GameState> emitted;
    QObject::connect(&player, &Player::frameChanged, [&](const krellix::GameState& s) { emitted.push_back(s); });
    for (int index : order)
        player.setCurrentFrame(index);
    ASSERT_EQ(emitted.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(emitted[i], frames[static_cast<std::size_t>(order[i])]) << "frame " << order[i];
}

TEST(Player, PlayingOnOrSteppingBackReadsAtMostOneFrameFromDisk)
{
    TemporaryRecording recording;
    Player player(recording.frames);
    for (const krellix::GameState& state : battle(100))
        player.newFrame(state);
    // From 60, ten next steps and ten prev steps return to 60. Each step may decode at most one
    // more frame.
    player.setCurrentFrame(60);
    for (int step = 0; step < 20; ++step) {
        const int decoded = recording.frames->getDecodedFrameCount();
        if (step < 10)
            player.next();
        else
            player.prev();
        EXPECT_LE(recording.frames->getDecodedFrameCount() - decoded, 1) << "step " << step;
    }
    EXPECT_EQ(player.getCurrentIndex(), 60);
}

TEST(Player, AFrameThatCannotBeReadBackPausesPlaybackAndSaysWhy)
{
    TemporaryRecording recording(krellix::GameInitState(), 0);
    Player player(recording.frames);
    for (const krellix::GameState& state : battle(20))
        player.newFrame(state);
    player.start();
    {
        // Overwrites one byte five bytes before the end of the recording's file.
        std::fstream bytes(recording.frames->getPath(), std::ios::binary | std::ios::in | std::ios::out);
        bytes.seekp(-5, std::ios::end);
        bytes.put('\x5a');
    }
    QSignalSpy failures(&player, &Player::readFailed);
    Recorder recorder(player);
    // last must fail to read the frame. That gives exactly one readFailed starting "Damaged
    // recording ", stops playback, and emits the empty frame in its place.
    player.last();
    ASSERT_EQ(failures.count(), 1);
    EXPECT_TRUE(failures.takeFirst().at(0).toString().startsWith("Damaged recording ")) << "says why";
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(recorder.frames, (std::vector<int>{EMPTY}));
    EXPECT_EQ(shown(*player.getFrame(19)), EMPTY);
    // Frame 3 still reads and shows after the failure.
    player.setCurrentFrame(3);
    EXPECT_EQ(recorder.frames, (std::vector<int>{EMPTY, 3}));
}

} // namespace
