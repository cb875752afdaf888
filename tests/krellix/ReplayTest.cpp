/*
 * Tests the replay file format end to end and at the codec level. ReplayWriter writes metadata, an
 * init state and frames to a temporary file, and ReplayReader must give them back unchanged, in
 * any order of reads. The fixture's write, contents and overwrite let tests cut or corrupt the
 * written bytes. The reader must then either refuse the file with a runtime_error or read back
 * exactly what was written. ReplayCodec's encodeFrame, decodeFrame, decodeInitState and decompress
 * are also called directly on byte vectors, to check delta sizes and the refusal of implausible
 * sizes and differences.
 */
#include "krellix/ReplayCodec.h"
#include "krellix/ReplayReader.h"
#include "krellix/ReplayWriter.h"

#include "support/ReplayExamples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

using namespace krellix;
using krellix::test::makeFrames;
using krellix::test::makeInitState;
using krellix::test::makeMetadata;

namespace {

// Fixture with one temporary path per test, named after the test, removed on teardown.
class ReplayFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = ::testing::TempDir() + "krellix-replay-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".krx";
    }
    void TearDown() override { std::remove(path.c_str()); }

    // An unfinished recording, as a game still running or killed leaves it.
    void write(const std::vector<GameState>& frames, bool finish = false)
    {
        ReplayWriter writer(path, makeMetadata());
        writer.writeInitState(makeInitState());
        for (const GameState& frame : frames)
            writer.writeFrame(frame);
        // Without finish the writer is simply destroyed at the end of this scope. Tests that pass
        // finish = true expect isInterrupted to be false.
        if (finish)
            writer.finish();
    }

    std::string contents() const
    {
        std::ifstream in(path, std::ios::binary);
        // Binary mode and istreambuf_iterator read every byte unchanged, so positions in the
        // string match offsets in the file.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void overwrite(const std::string& bytes) const
    {
        // trunc replaces the whole file, so writing a prefix of the contents leaves a file that is
        // cut at exactly that length.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::string path;
};

TEST_F(ReplayFile, RoundTripGivesBackEverySnapshot)
{
    const auto frames = makeFrames(100);
    write(frames, true);

    ReplayReader reader(path);
    EXPECT_EQ(reader.getFormatVersion(), ReplayCodec::FORMAT_VERSION);
    EXPECT_EQ(reader.getMetadata(), makeMetadata());
    EXPECT_EQ(reader.getInitState(), makeInitState());
    EXPECT_FALSE(reader.isTruncated());
    EXPECT_FALSE(reader.isInterrupted());
    ASSERT_EQ(reader.getFrameCount(), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(reader.readFrame(i), frames[static_cast<std::size_t>(i)]) << "frame " << i;
}

TEST_F(ReplayFile, FramesCanBeReadInAnyOrder)
{
    const auto frames = makeFrames(80);
    write(frames);
    ReplayReader reader(path);
    // The list jumps forwards and backwards, repeats 79 and 41 and visits neighbouring indexes.
    // Each read must give the same frame whatever was read before it.
    for (int index : {79, 0, 33, 32, 31, 64, 65, 3, 79, 40, 41, 41})
        ASSERT_EQ(reader.readFrame(index), frames[static_cast<std::size_t>(index)]) << "frame " << index;
    // An index equal to the frame count and a negative index both throw out_of_range, which is a
    // different type from the runtime_error used for damaged files.
    EXPECT_THROW(reader.readFrame(80), std::out_of_range);
    EXPECT_THROW(reader.readFrame(-1), std::out_of_range);
}

TEST_F(ReplayFile, TruncatedFileOpensUpToItsLastCompleteFrame)
{
    const auto frames = makeFrames(10);
    write(frames);
    const std::string whole = contents();

    ReplayReader complete(path);
    ASSERT_EQ(complete.getFrameCount(), 10);
    // Dropping only the last byte leaves the tenth frame incomplete: the reader reports truncation
    // and serves the nine whole frames.
    std::size_t cut = whole.size() - 1;
    overwrite(whole.substr(0, cut));
    {
        ReplayReader reader(path);
        EXPECT_TRUE(reader.isTruncated());
        ASSERT_EQ(reader.getFrameCount(), 9);
        EXPECT_EQ(reader.readFrame(8), frames[8]);
    }
    // Each pass cuts between 2 and 199 bytes off the end. Every cut must keep at least frame 0,
    // lose at least the last frame, and the last surviving frame must still read back correctly.
    for (cut = whole.size() - 2; cut > whole.size() - 200 && cut > 0; --cut) {
        overwrite(whole.substr(0, cut));
        ReplayReader reader(path);
        // A cut on a chunk boundary leaves a shorter but complete file.
        ASSERT_LT(reader.getFrameCount(), 10) << "cut at " << cut;
        ASSERT_GE(reader.getFrameCount(), 1);
        const int last = reader.getFrameCount() - 1;
        ASSERT_EQ(reader.readFrame(last), frames[static_cast<std::size_t>(last)]);
    }
}

TEST_F(ReplayFile, FileCutBeforeTheFirstFrameIsRefused)
{
    // With no frames, the file holds only what comes before the first frame.
    write({});
    const std::string whole = contents();
    // Every prefix, including the empty file, is refused, so a complete frameless file can be told
    // apart from one cut anywhere.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        overwrite(whole.substr(0, cut));
        EXPECT_THROW(ReplayReader reader(path), std::runtime_error) << "cut at " << cut;
    }
    overwrite(whole);
    ReplayReader reader(path);
    EXPECT_EQ(reader.getFrameCount(), 0);
}

TEST_F(ReplayFile, EveryDamagedByteIsRefusedOrReadBackCorrectly)
{
    const auto frames = makeFrames(5);
    write(frames, true);
    const std::string whole = contents();
    for (std::size_t position = 0; position < whole.size(); ++position) {
        std::string damaged = whole;
        // XOR with 0x5a flips four bits of one byte. Each position is damaged on its own, in a
        // fresh copy of the file.
        damaged[position] = static_cast<char>(damaged[position] ^ 0x5a);
        overwrite(damaged);
        // Two outcomes pass: a runtime_error whose message contains the path, or a read that is
        // complete and correct. Any other exception escapes and fails the test.
        try {
            ReplayReader reader(path);
            // No damaged byte passes for a shorter recording.
            ASSERT_FALSE(reader.isInterrupted()) << "byte " << position;
            ASSERT_EQ(reader.getFrameCount(), 5) << "byte " << position;
            for (int i = 0; i < reader.getFrameCount(); ++i)
                ASSERT_EQ(reader.readFrame(i), frames[static_cast<std::size_t>(i)]) << "byte " << position;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
        }
    }
}

TEST_F(ReplayFile, ForeignFilesAreRefusedWithAClearMessage)
{
    overwrite("config rules.cfg\nteam Red bot\nrmap 10 10 2 0\n");
    // isReplayFile answers without throwing. The constructor throws with its own message.
    EXPECT_FALSE(ReplayReader::isReplayFile(path));
    try {
        ReplayReader reader(path);
        FAIL() << "a game description opened as a replay";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Not a Krellix replay file: " + path);
    }

    write(makeFrames(1));
    EXPECT_TRUE(ReplayReader::isReplayFile(path));
    std::string future = contents();
    // The changed byte shows up as version 99 in the message, so the file still passed as a
    // replay, and only its version was refused.
    future[8] = 99;
    overwrite(future);
    try {
        ReplayReader reader(path);
        FAIL() << "a future format opened";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Unsupported replay format version 99 in " + path);
    }
    // A missing file is refused with runtime_error as well.
    EXPECT_THROW(ReplayReader("/nonexistent/replay.krx"), std::runtime_error);
}

TEST(ReplayCodec, DeltaFramesAreSmallForUnchangedObjects)
{
    auto frames = makeFrames(2);
    // A copy of frame 1 with only the iteration changed, encoded as a delta against frame 1
    // itself.
    GameState still = frames[1];
    still.iteration = 2;
    const auto delta = ReplayCodec::encodeFrame(still, &frames[1]);
    // Iteration, two counts, and two bytes per object.
    EXPECT_LE(delta.size(), 3 + 2 * (still.robots.size() + still.bases.size()) + 2);
    // Decoding needs the same previous frame that was used for encoding.
    EXPECT_EQ(ReplayCodec::decodeFrame(delta, &frames[1]), still);
}

TEST(ReplayCodec, ImplausibleSizesAreRefusedBeforeAllocating)
{
    const std::vector<std::uint8_t> tiny = {1, 2, 3};
    // Three bytes cannot hold a chunk of either claimed size. Both are refused, the limit itself
    // included.
    EXPECT_THROW(ReplayCodec::decompress(tiny, ReplayCodec::MAX_CHUNK_SIZE), std::runtime_error);
    EXPECT_THROW(ReplayCodec::decompress(tiny, ReplayCodec::MAX_CHUNK_SIZE + 1), std::runtime_error);
    // A frame claiming a billion robots in a few bytes.
    const std::vector<std::uint8_t> liar = {0, 0x80, 0x80, 0x80, 0x80, 0x04};
    // nullptr means there is no previous frame to decode against.
    EXPECT_THROW(ReplayCodec::decodeFrame(liar, nullptr), std::runtime_error);
}

TEST(ReplayCodec, DifferencesBeyondAnyTwo32BitValuesAreRefused)
{
    // The zigzag form of the most negative 64-bit number.
    const std::vector<std::uint8_t> hugest = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01};
    // with appends the ten-byte value to a prefix, so that each case places the oversized
    // difference in a different field.
    const auto with = [&](std::vector<std::uint8_t> bytes) {
        bytes.insert(bytes.end(), hugest.begin(), hugest.end());
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool isInit;
    } cases[] = {
        {"cell column", with({1}), true},
        {"cell row", with({1, 0}), true},
        {"robot id", with({0, 1}), false},
        // Robot 0, new, with its team id changed.
        {"robot field", with({0, 1, 2, 0x81, 0x80, 0x04}), false},
    };
    for (const auto& c : cases) {
        try {
            if (c.isInit)
                ReplayCodec::decodeInitState(c.bytes);
            else
                ReplayCodec::decodeFrame(c.bytes, nullptr);
            // ADD_FAILURE, unlike FAIL, does not leave the test body, so the remaining cases still
            // run.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error& error) {
            // All four places must refuse with this exact message.
            EXPECT_STREQ(error.what(), "difference out of range") << c.name;
        }
    }
}

} // namespace
