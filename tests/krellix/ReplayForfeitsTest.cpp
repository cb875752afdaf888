// Replay format 3 carries the teams that forfeited in every frame; older
// files have no such section and read with none.

#include "krellix/ReplayCodec.h"
#include "krellix/ReplayReader.h"
#include "krellix/ReplayWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using krellix::GameState;
using krellix::TeamForfeit;

// One robot whose column is iteration % 5, so consecutive frames differ in position as well as in
// turn, with the given forfeits attached.
GameState frame(int iteration, std::vector<TeamForfeit> forfeits)
{
    GameState state;
    state.iteration = iteration;
    krellix::RobotState robot;
    robot.id = 3;
    robot.teamId = 1;
    robot.coord = krellix::Coord(iteration % 5, 2);
    state.robots.push_back(robot);
    state.forfeits = std::move(forfeits);
    return state;
}

TEST(ReplayForfeits, EveryFrameReadsBackWithTheForfeitsOfItsTurn)
{
    const TeamForfeit evil{0, "Evil", "./libevil.so", 3, "its library crashed (segmentation fault)"};
    const TeamForfeit worse{2, "Wörse", "lib/worse.so", 40, "its library missed the turn's deadline (1000 ms)"};
    std::vector<GameState> frames;
    // Evil forfeits from frame 3 and worse from frame 40, so the list grows from none to one to
    // two, then stays unchanged for the last 30 frames.
    for (int i = 0; i < 70; ++i) {
        std::vector<TeamForfeit> forfeits;
        if (i >= 3)
            forfeits.push_back(evil);
        if (i >= 40)
            forfeits.push_back(worse);
        frames.push_back(frame(i, forfeits));
    }
    const std::string path = testing::TempDir() + "replay-forfeits.krx";
    {
        // No finish is called; the inner scope destroys the writer before the reader opens the
        // same path.
        krellix::ReplayWriter writer(path, krellix::ReplayMetadata());
        writer.writeInitState(krellix::GameInitState());
        for (const GameState& state : frames)
            writer.writeFrame(state);
    }
    krellix::ReplayReader reader(path);
    EXPECT_EQ(reader.getFormatVersion(), 3u);
    ASSERT_EQ(reader.getFrameCount(), 70);
    // Forwards, and jumping back across key frames.
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(reader.readFrame(i), frames[static_cast<std::size_t>(i)]) << "frame " << i;
    // Jumps land on both sides of each change of the list: 2 has none, 3 has evil, 40 onwards has
    // both.
    for (int i : {65, 33, 2, 41, 3, 31, 32})
        ASSERT_EQ(reader.readFrame(i), frames[static_cast<std::size_t>(i)]) << "frame " << i;
    std::remove(path.c_str());
}

TEST(ReplayForfeits, FramesWithoutTheSectionKeepThePreviousList)
{
    const TeamForfeit evil{0, "Evil", "./libevil.so", 1, "its library exited (status 0)"};
    const GameState first = frame(1, {evil});
    const GameState second = frame(2, {evil});
    // A nullptr base gives a key frame; passing &first makes second a delta against it.
    const std::vector<std::uint8_t> key = krellix::ReplayCodec::encodeFrame(first, nullptr);
    const std::vector<std::uint8_t> delta = krellix::ReplayCodec::encodeFrame(second, &first);
    // An unchanged list costs nothing: the delta is what it was before forfeits existed.
    GameState plain = second;
    plain.forfeits.clear();
    GameState plainFirst = first;
    plainFirst.forfeits.clear();
    // Both frames hold the same list, so the delta with forfeits must equal, byte for byte, the
    // delta of the same frames without any.
    EXPECT_EQ(delta, krellix::ReplayCodec::encodeFrame(plain, &plainFirst));
    // Decoding against first restores second's list, which the delta itself does not hold.
    EXPECT_EQ(krellix::ReplayCodec::decodeFrame(delta, &first), second);
    // A key frame of an older version (no section) has no forfeits.
    EXPECT_TRUE(krellix::ReplayCodec::decodeFrame(krellix::ReplayCodec::encodeFrame(plainFirst, nullptr), nullptr)
                    .forfeits.empty());
    EXPECT_EQ(krellix::ReplayCodec::decodeFrame(key, nullptr), first);
}

TEST(ReplayForfeits, ADamagedSectionIsRefused)
{
    const TeamForfeit evil{0, "Evil", "./libevil.so", 1, "its library exited (status 0)"};
    std::vector<std::uint8_t> key = krellix::ReplayCodec::encodeFrame(frame(1, {evil}), nullptr);
    const std::vector<std::uint8_t> plain = krellix::ReplayCodec::encodeFrame(frame(1, {}), nullptr);
    ASSERT_GT(key.size(), plain.size());
    // The section of key is taken to start where plain ends, which assumes the two encodings agree
    // up to there.
    const std::size_t section = plain.size();

    struct Damage {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> keptTooMany = key;
    keptTooMany[section] = 1;
    // Dropping the last three bytes ends the data inside the final reason text.
    std::vector<std::uint8_t> cut(key.begin(), key.end() - 3);
    std::vector<std::uint8_t> tooManyAdded = key;
    // The section's second byte becomes 100, more forfeits than there are bytes left to hold them.
    tooManyAdded[section + 1] = 100;
    std::vector<std::uint8_t> trailing = key;
    trailing.push_back(0);
    for (const Damage& damage :
         {Damage{"forfeits kept that a key frame has not", keptTooMany}, Damage{"cut inside a text", cut},
          Damage{"more forfeits than bytes", tooManyAdded}, Damage{"bytes after the section", trailing}}) {
        SCOPED_TRACE(damage.name);
        // Each variant is decoded as a key frame with no base and must throw std::runtime_error
        // instead of yielding a frame.
        EXPECT_THROW(krellix::ReplayCodec::decodeFrame(damage.bytes, nullptr), std::runtime_error);
    }
}

} // namespace
