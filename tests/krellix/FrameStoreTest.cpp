// A battle recorded to disk and read back: every frame equals the snapshot the
// session sent, in any order, while the recording grows on another thread,
// with the cache bounded; failures and damage are reported, not hidden.
#include "krellix/FrameStore.h"
#include "krellix/GameSession.h"
#include "krellix/ReplayCodec.h"
#include "krellix/ReplayReader.h"
#include "support/SnapshotLog.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <thread>

using namespace krellix;

namespace {

// Records a session's run into a store, as the viewer does.
class StoreListener : public GameListener {
public:
    // The store is held by reference and must outlive the session's calls. metadata is read when
    // the game starts, so it must be filled in before that.
    explicit StoreListener(FrameStore& store) : store(store) {}
    void gameStarted(const GameInitState& state) override { store.begin(metadata, state); }
    void gameUpdated(const GameState& state) override { store.append(state); }
    void gameFinished() override { store.finish(); }

    FrameStore& store;
    ReplayMetadata metadata;
};

std::string temporaryPath(const std::string& name)
{
    const std::string path = ::testing::TempDir() + name;
    // Deletes any leftover file of that name so each test starts with no recording; a failed
    // delete of a file that is not there is ignored.
    std::remove(path.c_str());
    return path;
}

// A one-row map of 8 cells and two teams, enough for a valid recording header.
GameInitState smallInit()
{
    GameInitState init;
    for (int column = 0; column < 8; ++column)
        init.cells.push_back(Coord(column, 0));
    init.teams = {{0, "Red"}, {1, "Green"}};
    return init;
}

// Robots that come and go, move and carry texts, so that delta frames differ.
std::vector<GameState> walkingRobots(int count, int robots)
{
    std::vector<GameState> frames;
    for (int i = 0; i < count; ++i) {
        GameState frame;
        frame.iteration = i;
        // The window of robot ids moves up by one every 10 frames. For example, frame 25 with 40
        // robots holds ids 2 to 41, so robots keep appearing and vanishing between frames.
        for (int id = i / 10; id < i / 10 + robots; ++id) {
            RobotState robot;
            robot.id = id;
            robot.teamId = id % 2;
            robot.coord = Coord((id + i) % 50, id % 7);
            // Hitpoints stay within 1 to 9 and change from frame to frame.
            robot.hitpoints = 1 + (id * 7 + i) % 9;
            robot.maxHitpoints = 10;
            robot.debugText = id % 5 == 0 ? "step " + std::to_string(i) : std::string();
            frame.robots.push_back(robot);
        }
        BaseState base;
        base.id = 0;
        // The base changes team every 40 frames.
        base.teamId = i / 40 % 2;
        frame.bases.push_back(base);
        frames.push_back(frame);
    }
    return frames;
}

// Begins and appends but does not finish; each caller decides whether to finish.
void record(FrameStore& store, const std::vector<GameState>& frames)
{
    store.begin(ReplayMetadata(), smallInit());
    for (const GameState& frame : frames)
        store.append(frame);
}

TEST(FrameStore, SeededBattlesReadBackFromDiskEqualTheSnapshotsSentInAnyOrder)
{
    const struct {
        const char* game;
        unsigned int seed;
        int turns;
    } games[] = {
        {"examples/games/duel.txt", 7, 300},
        {"examples/games/battle4.txt", 101, 400},
    };
    for (const auto& g : games) {
        SCOPED_TRACE(g.game);
        const std::string path = temporaryPath("battle.krx");
        FrameStore store(path);
        StoreListener recorder(store);
        recorder.metadata.gameFile = g.game;
        recorder.metadata.seed = g.seed;
        test::SnapshotLog memory;
        GameSession session(0);
        session.setLog(nullptr);
        session.setPlacementSeed(g.seed);
        session.load(g.game);
        // The in-memory log is added before the recorder, and both receive the same snapshots.
        session.addListener(&memory);
        session.addListener(&recorder);
        session.playToEnd(g.turns);

        const int count = static_cast<int>(memory.frames.size());
        ASSERT_GT(count, 50);
        // The store must hold exactly the frames the session sent, and finishing the game must
        // have finished the recording.
        ASSERT_EQ(store.getFrameCount(), count);
        EXPECT_TRUE(store.isFinished());
        // Three orders: forward, reverse, and a shuffle with fixed seed 3, so a failing order
        // repeats from run to run.
        std::vector<int> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        std::vector<std::vector<int>> orders = {order, std::vector<int>(order.rbegin(), order.rend())};
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
        orders.push_back(order);
        for (const std::vector<int>& sequence : orders)
            for (int index : sequence)
                ASSERT_EQ(*store.readFrame(index), memory.frames[static_cast<std::size_t>(index)]) << "frame " << index;

        // The file is a replay like any other.
        ReplayReader reader(path);
        EXPECT_EQ(reader.getMetadata(), recorder.metadata);
        EXPECT_EQ(reader.getInitState(), memory.starts.front());
        ASSERT_EQ(reader.getFrameCount(), count);
        EXPECT_FALSE(reader.isTruncated());
        // After finishing, the complete bytes are the whole file: nothing half-written lies past
        // the last frame.
        EXPECT_EQ(store.getCompleteBytes(), std::filesystem::file_size(path));
        // Only every 37th frame is read through the reader, a sample next to the full check
        // through the store.
        for (int index = 0; index < count; index += 37)
            EXPECT_EQ(reader.readFrame(index), memory.frames[static_cast<std::size_t>(index)]);
    }
}

TEST(FrameStore, FramesAreReadableWhileTheRecordingGrowsOnAnotherThread)
{
    const std::vector<GameState> frames = walkingRobots(1500, 40);
    // The second argument is the cache budget in bytes, here 256 KiB.
    FrameStore store(temporaryPath("growing.krx"), 256 * 1024);
    store.begin(ReplayMetadata(), smallInit());
    std::thread writer([&] {
        for (const GameState& frame : frames)
            store.append(frame);
        store.finish();
    });
    std::mt19937 random(11);
    int reads = 0;
    // Reading goes on until the writer has finished and at least 2000 reads are done. Reads
    // therefore overlap the writing and continue after it. Each pass reads the newest frame, which
    // was most likely just appended, and one random earlier frame.
    while (!store.isFinished() || reads < 2000) {
        const int count = store.getFrameCount();
        if (count == 0)
            continue;
        // The newest frame, and one anywhere before it.
        for (int index : {count - 1, static_cast<int>(random() % static_cast<unsigned>(count))}) {
            ASSERT_EQ(*store.readFrame(index), frames[static_cast<std::size_t>(index)]) << "frame " << index;
            ++reads;
        }
    }
    writer.join();
    EXPECT_EQ(store.getFrameCount(), 1500);
}

TEST(FrameStore, StepsDecodeOneFrameJumpsAFewAndTheCacheStaysWithinItsBudget)
{
    // 300 robots a frame make frames large enough that the 2 MiB budget holds only some of them.
    const std::vector<GameState> frames = walkingRobots(200, 300);
    const std::size_t budget = 2 * 1024 * 1024;
    FrameStore store(temporaryPath("cache.krx"), budget);
    record(store, frames);

    // Playing forwards decodes every frame once.
    for (int index = 0; index < 120; ++index)
        ASSERT_EQ(*store.readFrame(index), frames[static_cast<std::size_t>(index)]);
    // The decode counter rises once for each frame decoded, so 120 forward reads of distinct
    // frames make 120.
    EXPECT_EQ(store.getDecodedFrameCount(), 120);
    // Stepping back over frames still cached decodes nothing.
    for (int index = 119; index > 112; --index)
        store.readFrame(index);
    EXPECT_EQ(store.getDecodedFrameCount(), 120);
    // A jump decodes from the key frame before it, never more than an interval.
    for (int target : {7, 150, 31, 199, 64}) {
        SCOPED_TRACE(target);
        const int before = store.getDecodedFrameCount();
        ASSERT_EQ(*store.readFrame(target), frames[static_cast<std::size_t>(target)]);
        EXPECT_LE(store.getDecodedFrameCount() - before, FrameStore::KEY_FRAME_INTERVAL);
        EXPECT_LE(store.getCachedBytes(), budget);
    }
    // More than 4 and fewer than 100 cached frames shows that the cache both keeps frames and
    // evicts them.
    EXPECT_GT(store.getCachedFrameCount(), 4u);
    EXPECT_LT(store.getCachedFrameCount(), 100u);

    // A frame handed out stays whole after it has left the cache.
    const std::shared_ptr<const GameState> kept = store.readFrame(3);
    for (int index = 100; index < 200; ++index)
        store.readFrame(index);
    EXPECT_EQ(*kept, frames[3]);
}

TEST(FrameStore, OutOfRangeAndUnopenedRecordingsAreRefused)
{
    FrameStore store(temporaryPath("empty.krx"));
    EXPECT_FALSE(store.hasBegun());
    // Before begin, every index is out of range and appending is a logic error.
    EXPECT_THROW(store.readFrame(0), std::out_of_range);
    EXPECT_THROW(store.append(GameState()), std::logic_error);
    record(store, walkingRobots(3, 2));
    // After three frames, only indices 0 to 2 are valid.
    EXPECT_THROW(store.readFrame(3), std::out_of_range);
    EXPECT_THROW(store.readFrame(-1), std::out_of_range);
    // A recording can be begun only once.
    EXPECT_THROW(store.begin(ReplayMetadata(), smallInit()), std::logic_error);
    store.finish();
    EXPECT_THROW(store.append(GameState()), std::logic_error);
    // A finished recording refuses appends but still serves reads.
    EXPECT_EQ(*store.readFrame(2), walkingRobots(3, 2)[2]);
}

TEST(FrameStore, AWriteThatFailsEndsTheRecordingAndKeepsTheFramesBefore)
{
    const std::vector<GameState> frames = walkingRobots(400, 30);
    FrameStore store(temporaryPath("full.krx"));
    record(store, std::vector<GameState>(frames.begin(), frames.begin() + 10));

    // A disk that fills up: no file may grow beyond what it has now.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    // Only 100 bytes more than is already complete may be written, so some later append must fail.
    limit.rlim_cur = store.getCompleteBytes() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string error;
    int appended = 10;
    try {
        for (; appended < 400; ++appended)
            store.append(frames[static_cast<std::size_t>(appended)]);
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    }
    // The limit and the handler are restored before the checks, so later tests write files
    // normally.
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, "Failed to write replay file " + store.getPath());
    ASSERT_LT(appended, 400);
    // The frame whose write failed is not counted; only the frames appended before it are.
    EXPECT_EQ(store.getFrameCount(), appended);
    // After one failed write, every later append throws as well.
    EXPECT_THROW(store.append(frames[399]), std::runtime_error);
    for (int index = 0; index < appended; ++index)
        ASSERT_EQ(*store.readFrame(index), frames[static_cast<std::size_t>(index)]);
    // What was complete is a replay that opens with every recorded frame.
    std::filesystem::resize_file(store.getPath(), store.getCompleteBytes());
    ReplayReader reader(store.getPath());
    EXPECT_EQ(reader.getFrameCount(), appended);
}

TEST(FrameStore, AFrameDamagedOnDiskIsReportedWhenRead)
{
    const std::vector<GameState> frames = walkingRobots(20, 10);
    // A budget of 0 caches nothing.
    FrameStore store(temporaryPath("damaged.krx"), 0);
    record(store, frames);
    {
        std::fstream bytes(store.getPath(), std::ios::binary | std::ios::in | std::ios::out);
        // Changes one byte 5 bytes before the end of the file, which the test expects to fall
        // within the last frame.
        bytes.seekp(-5, std::ios::end);
        bytes.put('\x5a');
    }
    // With no room in the cache, every read goes to the file.
    try {
        store.readFrame(19);
        ADD_FAILURE() << "a damaged frame was read";
    } catch (const std::runtime_error& error) {
        // rfind at position 0 checks only that the message starts with this prefix; the cause
        // follows.
        EXPECT_EQ(std::string(error.what()).rfind("Damaged recording " + store.getPath() + ": ", 0), 0u)
            << error.what();
    }
    // The damage stays with the last frame: an earlier frame still reads correctly.
    EXPECT_EQ(*store.readFrame(3), frames[3]);
}

} // namespace
