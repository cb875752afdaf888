// What robot programs report about themselves (debug text, work used, a
// budget hit) in replay files, and replays written before they were recorded.

#include "krellix/ReplayCodec.h"
#include "krellix/ReplayReader.h"
#include "krellix/ReplayWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace krellix;

namespace {

RobotState robot(int id, int team, Coord at)
{
    RobotState r;
    r.id = id;
    r.teamId = team;
    r.hitpoints = r.maxHitpoints = 3;
    r.maxCooldown = 4;
    r.coord = at;
    r.viewDistance = 5;
    r.shootDistance = 3;
    r.transmitDistance = 2;
    return r;
}

BaseState base(int id, int team, Coord at)
{
    BaseState b;
    b.id = id;
    b.teamId = team;
    b.hitpoints = b.maxHitpoints = 10;
    b.maxCooldown = b.cooldown = 6;
    b.coord = at;
    return b;
}

// The three frames in tests/data/replays/version1.krx, written by the
// version 1 writer: robots 0 and 1 and two bases; then robot 0 has moved,
// robot 1 fired and robot 2 is new; then robot 1 is gone and base 1 taken.
std::vector<GameState> versionOneFrames()
{
    GameState first;
    first.robots = {robot(0, 0, Coord(1, 0)), robot(1, 1, Coord(2, 1))};
    first.robots[0].moving = true;
    first.robots[0].moveCoord = Coord(2, 0);
    first.robots[0].damage = 1;
    first.robots[1].shooting = true;
    first.robots[1].shootCoord = Coord(1, 0);
    first.bases = {base(0, 0, Coord(0, 0)), base(1, 1, Coord(3, 1))};

    GameState second = first;
    second.iteration = 1;
    second.robots[0].coord = Coord(2, 0);
    second.robots[0].moving = false;
    second.robots[0].damage = 0;
    second.robots[0].hitpoints = 2;
    second.robots[1].shooting = false;
    second.robots[1].cooldown = 4;
    second.robots[1].transmitting = true;
    second.robots.push_back(robot(2, 0, Coord(0, 1)));
    second.bases[0].cooldown = 0;
    second.bases[1].attackTeamId = 0;
    second.bases[1].damage = 1;

    GameState third = second;
    third.iteration = 2;
    third.robots.erase(third.robots.begin() + 1);
    third.bases[1].teamId = 0;
    third.bases[1].attackTeamId = -1;
    third.bases[1].damage = 0;
    return {first, second, third};
}

TEST(ReplayProgramReport, VersionOneReplayOpensWithNothingReported)
{
    ReplayReader reader("tests/data/replays/version1.krx");
    EXPECT_EQ(reader.getFormatVersion(), 1u);
    EXPECT_EQ(reader.getMetadata().teams.size(), 2u);
    EXPECT_EQ(reader.getInitState().cells.size(), 8u);
    const std::vector<GameState> expected = versionOneFrames();
    ASSERT_EQ(reader.getFrameCount(), 3);
    for (int i = 2; i >= 0; --i) {
        const GameState frame = reader.readFrame(i);
        EXPECT_EQ(frame, expected[static_cast<std::size_t>(i)]) << "frame " << i;
        for (const RobotState& r : frame.robots) {
            EXPECT_EQ(r.debugText, "");
            EXPECT_EQ(r.workUsed, -1);
            EXPECT_FALSE(r.budgetExceeded);
        }
    }
}

class ReportFile : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }

    std::string path = ::testing::TempDir() + "krellix-replay-report.krx";
};

// Two robots through forty frames (a key frame and delta frames on both
// sides of the next), their reports changing in every way, a third robot
// new in a delta frame with a report of its own.
TEST_F(ReportFile, ReportsRoundTripThroughKeyAndDeltaFrames)
{
    const std::string texts[] = {"", "east", "east", "grün → base", "", std::string(256, 'x')};
    const std::int32_t work[] = {-1, 0, 17, 17, std::numeric_limits<std::int32_t>::max(), -1, 250};
    std::vector<GameState> frames;
    for (int i = 0; i < 40; ++i) {
        GameState frame;
        frame.iteration = i;
        frame.robots = {robot(0, 0, Coord(i, 0)), robot(1, 1, Coord(0, i))};
        frame.robots[0].debugText = texts[i % 6];
        frame.robots[0].workUsed = work[i % 7];
        frame.robots[0].budgetExceeded = i % 3 == 1;
        frame.robots[1].debugText = texts[(i / 4) % 6];
        frame.robots[1].moving = i % 2 == 0;
        if (i >= 33) {
            frame.robots.push_back(robot(2, 0, Coord(5, 5)));
            frame.robots[2].debugText = i == 33 ? "new" : "";
            frame.robots[2].workUsed = i == 33 ? 9 : -1;
            frame.robots[2].budgetExceeded = i == 33;
        }
        frames.push_back(frame);
    }
    {
        ReplayWriter writer(path, ReplayMetadata());
        writer.writeInitState(GameInitState());
        for (const GameState& frame : frames)
            writer.writeFrame(frame);
    }

    ReplayReader reader(path);
    EXPECT_EQ(reader.getFormatVersion(), 3u);
    ASSERT_EQ(reader.getFrameCount(), 40);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(reader.readFrame(i), frames[static_cast<std::size_t>(i)]) << "frame " << i;
    // Backwards: every frame decoded from its key frame, not from the one read before.
    for (int i = 39; i >= 0; --i)
        ASSERT_EQ(reader.readFrame(i), frames[static_cast<std::size_t>(i)]) << "frame " << i;
}

TEST(ReplayProgramReport, DebugTextIsWrittenOnlyWhenItChanges)
{
    GameState quiet;
    quiet.robots = {robot(0, 0, Coord(1, 1)), robot(1, 1, Coord(2, 2))};
    GameState talking = quiet;
    talking.robots[0].debugText = std::string(200, 'a');
    talking.robots[0].workUsed = 120;

    GameState stillTalking = talking;
    stillTalking.iteration = 1;
    GameState stillQuiet = quiet;
    stillQuiet.iteration = 1;
    const auto unchanged = ReplayCodec::encodeFrame(stillTalking, &talking);
    EXPECT_EQ(unchanged.size(), ReplayCodec::encodeFrame(stillQuiet, &quiet).size());
    EXPECT_EQ(ReplayCodec::decodeFrame(unchanged, &talking), stillTalking);

    GameState silenced = stillTalking;
    silenced.robots[0].debugText.clear();
    EXPECT_EQ(ReplayCodec::decodeFrame(ReplayCodec::encodeFrame(silenced, &talking), &talking), silenced);
}

TEST(ReplayProgramReport, DamagedReportsAreRefused)
{
    // Turn 0, one robot: id 0, new, then what its mask announces; no bases.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        // Mask with the work-used bit; the difference takes the value past 32 bits.
        {"work used out of range", {0, 1, 2, 0x80, 0x80, 0x0c, 0xfe, 0xff, 0xff, 0xff, 0x1f, 0}},
        // Mask with the debug-text bit; the text claims more bytes than follow.
        {"text longer than the data", {0, 1, 2, 0x80, 0x80, 0x14, 5, 'a', 'b', 0}},
        // Mask bit 19 means nothing.
        {"unknown mask bit", {0, 1, 2, 0x80, 0x80, 0x24, 0}},
        // Flags with a bit beyond the four known.
        {"unknown robot flag", {0, 1, 2, 0x80, 0x82, 0x04, 0x20, 0}},
    };
    for (const auto& damaged : cases)
        EXPECT_THROW(ReplayCodec::decodeFrame(damaged.bytes, nullptr), std::runtime_error) << damaged.name;
}

} // namespace
