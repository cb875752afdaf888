// Recording a session's run into a replay file and reading it back.

#include "krellix/ReplayRecorder.h"
#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix/ReplayReader.h"
#include "krellix/Version.h"
#include "maps/MapReader.h"

#include "support/SnapshotLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using krellix::GameSession;
using krellix::ReplayReader;
using krellix::ReplayRecorder;
using krellix::test::SnapshotLog;

namespace {

// Fixture that gives each test its own replay path in the test temp directory, named after the
// test, and deletes the file when the test ends.
class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps the paths of different tests apart. SetUp runs before each test
        // body, so path is set before any recorder is built from it.
        path = ::testing::TempDir() + "krellix-recording-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".krx";
    }
    // std::remove reports a missing file through its return value and does not throw, so tests
    // that never create the file tear down quietly.
    void TearDown() override { std::remove(path.c_str()); }

    std::string path;
};

TEST_F(Recording, PlayedGameReadsBackSnapshotBySnapshotWithItsMetadata)
{
    // The returned path is the description the session loads, and metadata.gameFile is expected to
    // equal this exact string.
    const std::string description =
        krellix::test::writeTemporaryFile("recording-script-vs-bot.txt", "config examples/configs/battle.cfg\n"
                                                                         "team Scripted examples/robots/smartbot.as\n"
                                                                         "team Builtin bot\n"
                                                                         "team Smart smartbot\n"
                                                                         "rmap 20 14 3 2\n");
    GameSession session(0);
    session.setLog(nullptr);
    // A fixed placement seed makes the run repeatable and is expected back as metadata.seed, 99.
    session.setPlacementSeed(99);
    session.load(description);
    const std::time_t playedAt = 1781179200; // 2026-06-11 12:00:00 UTC
    // describe is called after load because it reads the loaded world. The explicit time makes the
    // recorded date checkable exactly.
    ReplayRecorder recorder(path, ReplayRecorder::describe(*session.getWorld(), description, playedAt));
    SnapshotLog seen;
    // Both listeners see the same run. The SnapshotLog is the reference that the replay is
    // compared with, frame by frame.
    session.addListener(&recorder);
    session.addListener(&seen);
    const krellix::GameResult result = session.playToEnd(300);

    // The recorder is still in scope here, so what it has written by the end of playToEnd must
    // already read back as a whole, uninterrupted replay.
    ReplayReader reader(path);
    const krellix::ReplayMetadata& metadata = reader.getMetadata();
    EXPECT_EQ(metadata.gameFile, description);
    EXPECT_EQ(metadata.teams,
              (std::vector<krellix::ReplayTeam>{
                  {0, "Scripted", "examples/robots/smartbot.as"}, {1, "Builtin", "bot"}, {2, "Smart", "smartbot"}}));
    EXPECT_EQ(metadata.seed, 99u);
    EXPECT_EQ(metadata.date, "2026-06-11T12:00:00Z");
    EXPECT_EQ(metadata.krellixVersion, krellix::KRELLIX_VERSION);

    // Exactly one start event; its state is what the replay's init state must equal.
    ASSERT_EQ(seen.starts.size(), 1u);
    EXPECT_EQ(reader.getInitState(), seen.starts.front());
    EXPECT_FALSE(reader.isTruncated());
    EXPECT_FALSE(reader.isInterrupted());
    ASSERT_EQ(reader.getFrameCount(), static_cast<int>(seen.frames.size()));
    // The recorder's own count of written frames agrees with what the reader finds in the file.
    EXPECT_EQ(recorder.getFrameCount(), reader.getFrameCount());
    // Every turn, and the closing snapshot after the last one.
    EXPECT_EQ(reader.getFrameCount(), result.turns + 1);
    // A lower bound, so that the frame-by-frame comparison covers a game of some length.
    ASSERT_GT(reader.getFrameCount(), 40);
    for (int i = 0; i < reader.getFrameCount(); ++i)
        ASSERT_EQ(reader.readFrame(i), seen.frames[static_cast<std::size_t>(i)]) << "frame " << i;
    // An empty error means no write failed during the run.
    EXPECT_EQ(recorder.getError(), "");
}

// A game on a drawn map records the map whole: the replay opens, and tells
// which map it was, once the map file is gone.
TEST_F(Recording, DrawnMapIsInTheReplayAndNotNeededToReadIt)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "krellix-recorded-map";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("tests/data/maps/two-rooms.map", folder / "rooms.map",
                               std::filesystem::copy_options::overwrite_existing);
    // The description sits next to the copied map and names it relatively, which is why the
    // recorded map.file is just "rooms.map".
    const std::string description = (folder / "game.txt").string();
    std::ofstream(description) << "team Red bot\nteam Blue smartbot\nmap rooms.map\n";

    GameSession session(0);
    session.setLog(nullptr);
    session.setPlacementSeed(5);
    session.load(description);
    ReplayRecorder recorder(path, ReplayRecorder::describe(*session.getWorld(), description));
    SnapshotLog seen;
    session.addListener(&recorder);
    session.addListener(&seen);
    session.playToEnd(150);
    // Deleting the folder before the replay is opened shows that reading needs neither the
    // description nor the map file.
    std::filesystem::remove_all(folder);

    ReplayReader reader(path);
    ASSERT_TRUE(reader.getMetadata().map.has_value());
    const krellix::ReplayMap& map = *reader.getMetadata().map;
    EXPECT_EQ(map.file, "rooms.map");
    EXPECT_EQ(map.title, "Two Rooms");
    EXPECT_EQ(map.author, "Krellix tests");
    // The recorded drawing is parsed again by the map reader, so it has to be complete map text on
    // its own.
    std::istringstream drawn(map.drawing);
    const maps::DrawnMap drawing = maps::MapReader::read(drawn, "the replay's drawing", maps::MapLimits());
    EXPECT_EQ(drawing.cells, reader.getInitState().getCells()) << "the cells of the drawing, without its holes";
    // These counts come from the copied test map.
    EXPECT_EQ(drawing.cells.size(), 41u);
    EXPECT_EQ(drawing.bases.size(), 3u);

    ASSERT_EQ(reader.getFrameCount(), static_cast<int>(seen.frames.size()));
    ASSERT_GT(reader.getFrameCount(), 100);
    // A set gives lookups by coordinate: every robot in every frame must stand on a drawn cell.
    const std::set<krellix::Coord> cells(drawing.cells.begin(), drawing.cells.end());
    for (int i = 0; i < reader.getFrameCount(); ++i) {
        const krellix::GameState frame = reader.readFrame(i);
        ASSERT_EQ(frame, seen.frames[static_cast<std::size_t>(i)]) << "frame " << i;
        for (const krellix::RobotState& robot : frame.getRobots())
            ASSERT_EQ(cells.count(robot.getCoord()), 1u) << "a robot off the map in frame " << i;
    }
}

TEST_F(Recording, OnlyTheFirstRunIsRecorded)
{
    GameSession session(0);
    // The words are separated by spaces only, so the description needs no line breaks.
    std::istringstream description("team A bot team B bot rmap 10 10 0 1");
    session.setLog(nullptr);
    session.setWorld(session.loadWorld(description, "stalemate"));
    ReplayRecorder recorder(path, ReplayRecorder::describe(*session.getWorld(), "stalemate"));
    session.addListener(&recorder);
    // A first run of 4 turns gives 4 frames plus the closing snapshot. The second call to
    // playToEnd must add nothing to the file.
    session.playToEnd(4);
    session.playToEnd(6);
    ReplayReader reader(path);
    EXPECT_FALSE(reader.isInterrupted());
    ASSERT_EQ(reader.getFrameCount(), 5);
    // Frame 4 carrying iteration 4 shows the last stored frame is the first run's closing
    // snapshot.
    EXPECT_EQ(reader.readFrame(4).getIteration(), 4);
}

TEST_F(Recording, FileThatCannotBeCreatedIsRefusedBeforeTheGame)
{
    // The directory is never created, so the constructor itself must fail, before any session is
    // involved.
    const std::string nowhere = ::testing::TempDir() + "no-such-directory/replay.krx";
    try {
        ReplayRecorder recorder(nowhere, krellix::ReplayMetadata());
        FAIL() << "a replay was created in a missing directory";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to create replay file " + nowhere);
    }
}

// The fixed cases do not depend on the machine's time zone. The check on the current time only
// tests the shape of the text.
TEST(ReplayDate, IsIso8601InUtc)
{
    const struct {
        std::time_t time;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1781179200 + 3599, "2026-06-11T12:59:59Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplayRecorder::formatDate(c.time), c.text);
    EXPECT_TRUE(std::regex_match(ReplayRecorder::formatDate(std::time(nullptr)),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

} // namespace
