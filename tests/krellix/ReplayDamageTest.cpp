// Replay files that cannot mislead: crafted files that would make the reader
// allocate without bound, damage that would pass for a cut, and recordings
// that really were interrupted.

#include "krellix/ReplayCodec.h"
#include "krellix/ReplayReader.h"
#include "krellix/ReplayWriter.h"

#include "support/ReplayExamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace krellix;
using krellix::test::makeFrames;
using krellix::test::makeInitState;
using krellix::test::makeMetadata;

namespace {

// Every operator new of this program is counted, so that a test can bound
// what reading a file costs; one allocation above the limit fails as it
// would on a machine without that much memory.
std::atomic<std::size_t> liveBytes{0};
// Highest liveBytes seen; the bomb test resets it to the current liveBytes before each read, so
// the peak it measures is what that read added.
std::atomic<std::size_t> peakBytes{0};
// Compared with each single request, not with the live total; the maximum value turns the check
// off.
std::atomic<std::size_t> allocationLimit{std::numeric_limits<std::size_t>::max()};
// Each block is prefixed by this many bytes holding the requested size, so release can subtract
// it; using the strictest fundamental alignment keeps the pointer handed out aligned for any
// ordinary type.
constexpr std::size_t HEADER = alignof(std::max_align_t);

void* allocate(std::size_t size)
{
    // The refusal comes before malloc, so an oversized request costs nothing and surfaces as the
    // same std::bad_alloc a real shortage gives.
    if (size > allocationLimit.load())
        throw std::bad_alloc();
    auto* block = static_cast<unsigned char*>(std::malloc(size + HEADER));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t live = liveBytes += size;
    std::size_t peak = peakBytes.load();
    // Raises peakBytes to live unless a higher value is already there; compare_exchange_weak
    // reloads peak when it fails, so the loop ends once peak is at least live.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + HEADER;
}

void release(void* pointer) noexcept
{
    if (!pointer)
        return;
    // Steps back over the header that allocate wrote, to recover both the block's size and the
    // address malloc returned.
    auto* block = static_cast<unsigned char*>(pointer) - HEADER;
    liveBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

} // namespace

// Replacing the plain and array forms routes this binary's ordinary allocations, the reader's and
// gtest's included, through the counting functions; the sized delete forms ignore their size
// argument and read it from the header.
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* pointer) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}

namespace {

// Writes value as a base-128 varint, low seven bits first, with 0x80 set on every byte but the
// last: 300 becomes 0xAC 0x02, and any value below 128 takes a single byte.
void putNumber(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Lowest byte first; getLittleEndian reads the same layout back.
void putLittleEndian(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint32_t getLittleEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Walks from the highest byte down, shifting earlier ones up: the bytes 01 02 03 04 starting
    // at position at give 0x04030201.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// A chunk with a valid checksum; rawSize is what the header claims.
std::string chunk(std::uint32_t type, const std::vector<std::uint8_t>& compressed, std::uint32_t rawSize)
{
    // Sixteen header bytes in order: type, compressed size, claimed raw size and the checksum of
    // the compressed bytes, followed by the compressed bytes; chunkOffsets and the end-record test
    // read the fields at these offsets.
    std::string bytes;
    putLittleEndian(bytes, type);
    putLittleEndian(bytes, static_cast<std::uint32_t>(compressed.size()));
    putLittleEndian(bytes, rawSize);
    putLittleEndian(bytes, ReplayCodec::checksum(compressed));
    bytes.append(compressed.begin(), compressed.end());
    return bytes;
}

std::string chunk(std::uint32_t type, const std::vector<std::uint8_t>& raw)
{
    // Compresses raw and claims its true size, so any lie in such a chunk can only be in its
    // content.
    return chunk(type, ReplayCodec::compress(raw), static_cast<std::uint32_t>(raw.size()));
}

std::string headerAndMetadata()
{
    // The magic, the current format version and a zero word, then a valid metadata chunk; the map
    // test builds the same prefix without the metadata.
    std::string bytes(ReplayCodec::MAGIC, sizeof ReplayCodec::MAGIC);
    putLittleEndian(bytes, ReplayCodec::FORMAT_VERSION);
    putLittleEndian(bytes, 0);
    return bytes + chunk(ReplayCodec::CHUNK_METADATA, ReplayCodec::encodeMetadata(makeMetadata()));
}

// The file header, the metadata and, unless given in place of it, a small initial state.
std::string fileStart(const std::string& init = {})
{
    // An empty init selects the default initial state, while a crafted chunk passed in takes its
    // place right after the metadata.
    return headerAndMetadata() +
           (init.empty() ? chunk(ReplayCodec::CHUNK_INIT, ReplayCodec::encodeInitState(makeInitState())) : init);
}

const std::vector<std::uint8_t> NEW_ROBOT = {2, 0x80, 0x80, 0x04}; // the next id, new, all fields 0
const std::vector<std::uint8_t> SAME_ROBOT_AGAIN = {0, 0};         // the same id again, unchanged

std::vector<std::uint8_t> repeated(std::vector<std::uint8_t> bytes, const std::vector<std::uint8_t>& piece,
                                   std::size_t times)
{
    // Reserves once, because the bombs repeat a piece up to two million times.
    bytes.reserve(bytes.size() + piece.size() * times + 8);
    for (std::size_t i = 0; i < times; ++i)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

// Turn 0, then a robot count.
std::vector<std::uint8_t> frameStart(std::uint64_t robots)
{
    // The leading 0 is turn 0, one byte since it is below 128; the robot count follows as a
    // varint.
    std::vector<std::uint8_t> bytes{0};
    putNumber(bytes, robots);
    return bytes;
}

// A key frame of that many new robots and no base.
std::vector<std::uint8_t> frameOfNewRobots(std::size_t robots)
{
    // The declared count matches the number of entries, so a refusal can rest only on how many
    // there are.
    std::vector<std::uint8_t> bytes = repeated(frameStart(robots), NEW_ROBOT, robots);
    bytes.push_back(0);
    return bytes;
}

std::string keyFrameOfOneRobot()
{
    // One new robot and the closing 0; the delta bomb needs this key frame ahead of it as its
    // base.
    std::vector<std::uint8_t> raw = frameStart(1);
    raw.insert(raw.end(), NEW_ROBOT.begin(), NEW_ROBOT.end());
    raw.push_back(0);
    return chunk(ReplayCodec::CHUNK_KEY_FRAME, raw);
}

// A named file built to make a reader allocate or work far beyond what its bytes justify.
struct Bomb {
    const char* name;
    std::string bytes;
};

std::vector<Bomb> bombs()
{
    std::vector<std::uint8_t> initOfManyCells;
    // Declares 32 << 20 = 33554432 cells and follows the count with 64 MiB of zero bytes, twice
    // the count, then a final 0.
    putNumber(initOfManyCells, 32u << 20);
    initOfManyCells.resize(initOfManyCells.size() + (64u << 20));
    initOfManyCells.push_back(0);

    std::vector<std::uint8_t> sameRobotAgainAndAgain = frameStart(900000);
    // This first entry plus 899999 repeats of SAME_ROBOT_AGAIN make exactly the 900000 entries
    // declared, so only the repetition is at fault.
    sameRobotAgainAndAgain.insert(sameRobotAgainAndAgain.end(), {2, 0});
    sameRobotAgainAndAgain = repeated(sameRobotAgainAndAgain, SAME_ROBOT_AGAIN, 899999);
    sameRobotAgainAndAgain.push_back(0);

    // Random bytes do not compress, so the claim passes the plausibility test.
    std::mt19937 random(3);
    // 300000 bytes from a seeded mt19937, so this bomb is the same on every run.
    std::vector<std::uint8_t> noise(300000);
    for (std::uint8_t& byte : noise)
        byte = static_cast<std::uint8_t>(random());

    // Built before the test sets allocationLimit, so making the bombs, the 64 MiB raw initial
    // state included, is not counted against the reader.
    return {
        {"a frame declaring 900,000 robots over zeros",
         fileStart() + chunk(ReplayCodec::CHUNK_KEY_FRAME, repeated(frameStart(900000), {0}, 8u << 20))},
        {"a key frame of two million new robots, more than any map has cells",
         fileStart() + chunk(ReplayCodec::CHUNK_KEY_FRAME, frameOfNewRobots(2000000))},
        {"a delta frame naming one robot 900,000 times",
         fileStart() + keyFrameOfOneRobot() + chunk(ReplayCodec::CHUNK_DELTA_FRAME, sameRobotAgainAndAgain)},
        {"an initial state of 32 million cells", fileStart(chunk(ReplayCodec::CHUNK_INIT, initOfManyCells))},
        {"an initial state claiming 256 MiB that it does not inflate to",
         fileStart(chunk(ReplayCodec::CHUNK_INIT, ReplayCodec::compress(noise), ReplayCodec::MAX_CHUNK_SIZE))},
    };
}

TEST(ReplayDamage, AllocationBombsAreRefusedCheaplyAsDamage)
{
    // Peak growth allowed while one bomb is read, measured above liveBytes at its start.
    constexpr std::size_t MEMORY_BOUND = 16u << 20;
    constexpr std::chrono::seconds TIME_BOUND(3);
    for (const Bomb& bomb : bombs()) {
        SCOPED_TRACE(bomb.name);
        std::string message;
        // With the peak set to the current live total, peak minus before is the most the read
        // itself added.
        peakBytes = liveBytes.load();
        const std::size_t before = liveBytes.load();
        const auto start = std::chrono::steady_clock::now();
        // Any single request over 64 MiB now throws std::bad_alloc; the limit is lifted right
        // after the read, before gtest's own reporting allocates.
        allocationLimit = 64u << 20;
        try {
            ReplayReader reader(std::make_unique<std::istringstream>(bomb.bytes), "bomb.krx");
            // Frames are read as well as opened, since three of the five bombs are frame chunks.
            for (int i = 0; i < reader.getFrameCount(); ++i)
                reader.readFrame(i);
        } catch (const std::runtime_error& error) {
            message = error.what();
        } catch (const std::exception& error) {
            // Anything other than std::runtime_error is tagged with its dynamic type and "bare",
            // so the prefix check below fails and names what escaped.
            message = std::string("bare ") + typeid(error).name() + ": " + error.what();
        }
        allocationLimit = std::numeric_limits<std::size_t>::max();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const std::size_t peak = peakBytes.load() - before;
        std::printf("[ figures  ] %s: %zu KB file, %zu KB allocated at most, %.3f s\n", bomb.name,
                    bomb.bytes.size() / 1024, peak / 1024, std::chrono::duration<double>(elapsed).count());
        // rfind at position 0 returns 0 only when the message starts with the prefix, making this
        // a starts-with test.
        EXPECT_EQ(message.rfind("Damaged replay file bomb.krx: ", 0), 0u) << message;
        EXPECT_LE(peak, MEMORY_BOUND);
        EXPECT_LE(elapsed, TIME_BOUND);
    }
}

// Whatever fails inside, memory included, is reported as damage of the file.
TEST(ReplayDamage, RunningOutOfMemoryIsDamageNotABareBadAlloc)
{
    // 200000 new robots in one key frame: readable with no limit, as the assert on robots.size()
    // confirms first.
    const std::string valid = fileStart() + chunk(ReplayCodec::CHUNK_KEY_FRAME, frameOfNewRobots(200000));
    ReplayReader reader(std::make_unique<std::istringstream>(valid), "valid.krx");
    ASSERT_EQ(reader.readFrame(0).robots.size(), 200000u);
    std::string message;
    // With single allocations capped at 1 MiB the same valid file can no longer be read, and that
    // must come out as damage of frame 0, not as a std::bad_alloc.
    allocationLimit = 1u << 20;
    try {
        ReplayReader again(std::make_unique<std::istringstream>(valid), "valid.krx");
        again.readFrame(0);
    } catch (const std::runtime_error& error) {
        message = error.what();
    } catch (const std::bad_alloc&) {
        message = "bare std::bad_alloc";
    }
    allocationLimit = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(message, "Damaged replay file valid.krx: frame 0: too large to read");
}

class RecordedFile : public ::testing::Test {
protected:
    // Removes the file that record wrote, whatever the outcome of the test.
    void TearDown() override { std::remove(path.c_str()); }

    // Writes the frames; finished files get their end record.
    std::string record(const std::vector<GameState>& frames, bool finish)
    {
        {
            // The inner scope destroys the writer before the file is read back, so the bytes
            // returned are what the writer left on disk.
            ReplayWriter writer(path, makeMetadata());
            writer.writeInitState(makeInitState());
            for (const GameState& frame : frames)
                writer.writeFrame(frame);
            if (finish)
                writer.finish();
        }
        std::ifstream in(path, std::ios::binary);
        // Binary mode keeps the bytes unchanged on platforms that translate line ends.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The offsets of the chunk headers of a well-formed file.
    static std::vector<std::size_t> chunkOffsets(const std::string& bytes)
    {
        std::vector<std::size_t> offsets;
        // Starts after the file header and steps by a header plus the compressed size found 4
        // bytes into each header, stopping when less than a full header remains; a damaged size
        // would send it astray, hence its use only on files as written.
        for (std::size_t at = ReplayCodec::FILE_HEADER_SIZE; at + ReplayCodec::CHUNK_HEADER_SIZE <= bytes.size();
             at += ReplayCodec::CHUNK_HEADER_SIZE + getLittleEndian(bytes, at + 4))
            offsets.push_back(at);
        return offsets;
    }

    // Named after the running test, so two tests of this fixture never share a file.
    std::string path = ::testing::TempDir() + "krellix-replay-damage-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".krx";
};

std::unique_ptr<ReplayReader> open(const std::string& bytes)
{
    return std::make_unique<ReplayReader>(std::make_unique<std::istringstream>(bytes), "game.krx");
}

std::string errorOpening(const std::string& bytes)
{
    try {
        // Only opening is tried; the reader is destroyed at once, and an empty result means it
        // opened without complaint.
        open(bytes);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST_F(RecordedFile, AFlippedBitInAChunkSizeIsDamageAndNotACut)
{
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished recording" : "interrupted recording");
        const std::string whole = record(makeFrames(247), finished);
        const std::vector<std::size_t> offsets = chunkOffsets(whole);
        // Metadata, initial state, 247 frames and the end record.
        ASSERT_EQ(offsets.size(), finished ? 250u : 249u);
        for (const std::size_t frame : {0u, 100u, 246u}) {
            // Chunk 0 is the metadata and chunk 1 the initial state, so frame n's header is
            // offsets[2 + n]; its compressed size sits 4 bytes in.
            const std::size_t sizeField = offsets[2 + frame] + 4;
            for (const int bit : {22, 12, 2}) {
                SCOPED_TRACE("frame " + std::to_string(frame) + ", bit " + std::to_string(bit));
                std::string damaged = whole;
                // Bit 22 is 0x40 of the size's third byte, bit 12 is 0x10 of its second and bit 2
                // is 0x04 of its first, changing the size by 4194304, 4096 or 4.
                damaged[sizeField + static_cast<std::size_t>(bit / 8)] ^= static_cast<char>(1 << (bit % 8));
                EXPECT_EQ(errorOpening(damaged).rfind("Damaged replay file game.krx: ", 0), 0u)
                    << errorOpening(damaged);
            }
        }
    }
}

TEST_F(RecordedFile, RandomDamageToAFinishedRecordingIsNeverTakenForAnInterruption)
{
    const std::vector<GameState> frames = makeFrames(40);
    const std::string whole = record(frames, true);
    std::mt19937 random(5);
    int refused = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::string damaged = whole;
        // One to four bytes per trial, each XORed with a value from 1 to 255 so a chosen byte
        // always changes; two hits on the same byte can still cancel and leave the file whole.
        const int bytes = 1 + static_cast<int>(random() % 4);
        std::string where;
        for (int n = 0; n < bytes; ++n) {
            const std::size_t at = random() % damaged.size();
            damaged[at] = static_cast<char>(damaged[at] ^ static_cast<char>(1 + random() % 255));
            where += " " + std::to_string(at);
        }
        try {
            auto reader = open(damaged);
            // What opens must be the whole recording, exactly.
            ASSERT_FALSE(reader->isInterrupted()) << "bytes" << where;
            ASSERT_EQ(reader->getFrameCount(), 40) << "bytes" << where;
            for (int i = 0; i < 40; ++i)
                ASSERT_EQ(reader->readFrame(i), frames[static_cast<std::size_t>(i)]) << "bytes" << where;
        } catch (const std::runtime_error& error) {
            // The magic and the version have refusals of their own.
            const std::string message = error.what();
            ASSERT_TRUE(message.rfind("Damaged replay file game.krx: ", 0) == 0 ||
                        message == "Not a Krellix replay file: game.krx" ||
                        message.rfind("Unsupported replay format version ", 0) == 0)
                << message << ", bytes" << where;
            ++refused;
        }
    }
    // At least 2900 of the 3000 damaged files must be refused; any that open must have read back
    // exactly as recorded, as checked above.
    EXPECT_GT(refused, 2900);
}

TEST_F(RecordedFile, ARecordingWithoutItsEndRecordWasInterruptedWhereverItWasCut)
{
    const std::vector<GameState> frames = makeFrames(12);
    const std::string whole = record(frames, true);
    {
        auto reader = open(whole);
        EXPECT_FALSE(reader->isInterrupted());
        EXPECT_FALSE(reader->isTruncated());
        EXPECT_EQ(reader->getLastTurn(), 11);
    }
    const std::vector<std::size_t> offsets = chunkOffsets(whole);
    // Every cut from inside the first frame to inside the end record.
    for (std::size_t cut = offsets[2] + 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::unique_ptr<ReplayReader> reader;
        ASSERT_NO_THROW(reader = open(whole.substr(0, cut)));
        EXPECT_TRUE(reader->isInterrupted());
        int complete = 0;
        // Frame k is complete once the chunk after it, offsets[k + 3], starts at or before the
        // cut: a cut exactly at offsets[3] gives one complete frame, and the bound stops at 12
        // because offsets also holds the end record.
        while (complete + 3 < static_cast<int>(offsets.size()) &&
               offsets[static_cast<std::size_t>(complete) + 3] <= cut)
            ++complete;
        ASSERT_EQ(reader->getFrameCount(), complete);
        ASSERT_EQ(reader->getLastTurn(), complete - 1);
        if (complete > 0) {
            ASSERT_EQ(reader->readFrame(complete - 1), frames[static_cast<std::size_t>(complete) - 1]);
        }
    }
    // A recording that stopped between two frames, as a killed game leaves it.
    const std::string unfinished = record(frames, false);
    auto reader = open(unfinished);
    EXPECT_TRUE(reader->isInterrupted());
    // Cut between chunks, the file lacks its end record and is interrupted, yet not truncated: all
    // 12 frames are whole.
    EXPECT_FALSE(reader->isTruncated());
    EXPECT_EQ(reader->getFrameCount(), 12);
    EXPECT_EQ(reader->getLastTurn(), 11);
}

TEST_F(RecordedFile, AnEndRecordThatDisagreesWithTheFileIsDamage)
{
    const std::vector<GameState> frames = makeFrames(5);
    const std::string unfinished = record(frames, false);
    std::vector<ReplayCodec::FrameChunkRecord> listed;
    for (std::size_t at : chunkOffsets(unfinished)) {
        if (getLittleEndian(unfinished, at) == ReplayCodec::CHUNK_METADATA ||
            getLittleEndian(unfinished, at) == ReplayCodec::CHUNK_INIT)
            continue;
        // Rebuilds what the end record would list from each frame chunk's header: key or delta by
        // its type, then the compressed size, raw size and checksum at offsets 4, 8 and 12.
        listed.push_back({getLittleEndian(unfinished, at) == ReplayCodec::CHUNK_KEY_FRAME,
                          getLittleEndian(unfinished, at + 4), getLittleEndian(unfinished, at + 8),
                          getLittleEndian(unfinished, at + 12)});
    }
    ASSERT_EQ(listed.size(), 5u);
    const auto withEnd = [&](const std::vector<ReplayCodec::FrameChunkRecord>& records) {
        // Appends an end chunk built from the given records to the unfinished file, so each
        // variant differs from a faithful file only in what its end record lists.
        return unfinished + chunk(ReplayCodec::CHUNK_END, ReplayCodec::encodeEndRecord(records));
    };
    // The records taken from the file itself must open without error, so each case below fails for
    // its one change alone.
    EXPECT_EQ(errorOpening(withEnd(listed)), "");

    std::vector<ReplayCodec::FrameChunkRecord> fewer(listed.begin(), listed.end() - 1);
    std::vector<ReplayCodec::FrameChunkRecord> more = listed;
    more.push_back(listed.back());
    std::vector<ReplayCodec::FrameChunkRecord> otherSize = listed;
    // Frame 3 keeps its kind and place but claims one compressed byte more than its chunk has.
    otherSize[3].compressedSize += 1;
    std::vector<ReplayCodec::FrameChunkRecord> otherKind = listed;
    otherKind[2].keyFrame = true;
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"a frame less", withEnd(fewer), "the end record lists 4 frames, the file holds 5"},
        {"a frame more", withEnd(more), "end record: more frames than the file holds"},
        {"another size", withEnd(otherSize), "frame 3 differs from the end record"},
        {"another kind of frame", withEnd(otherKind), "frame 2 differs from the end record"},
        {"data after it", withEnd(listed) + "KEYF", "data after the end record"},
        {"a frame after it", withEnd(listed) + chunk(ReplayCodec::CHUNK_DELTA_FRAME, {5, 0, 0}),
         "data after the end record"},
        {"before the initial state",
         headerAndMetadata() + chunk(ReplayCodec::CHUNK_END, ReplayCodec::encodeEndRecord({})), "misplaced end record"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOpening(c.bytes), std::string("Damaged replay file game.krx: ") + c.message) << c.name;

    // Version 2 had no end record: there it is a chunk of an unknown type.
    std::string older = withEnd(listed);
    older[8] = 2;
    EXPECT_EQ(errorOpening(older), "Damaged replay file game.krx: unknown chunk type");
}

// The drawn map of a game stands once between the metadata and the initial state.
TEST(ReplayDamage, TheMapChunkStandsOnceBeforeTheInitialState)
{
    const ReplayMap drawn{"maps/ring.map", "Ring", "A. Maker", "title: Ring\n. . .\n ~ .\n"};
    const std::string map = chunk(ReplayCodec::CHUNK_MAP, ReplayCodec::encodeMap(drawn));
    const std::string init = chunk(ReplayCodec::CHUNK_INIT, ReplayCodec::encodeInitState(makeInitState()));
    const std::string ending = keyFrameOfOneRobot() + chunk(ReplayCodec::CHUNK_END, ReplayCodec::encodeEndRecord({}));
    const std::unique_ptr<ReplayReader> reader = open(headerAndMetadata() + map + init + keyFrameOfOneRobot());
    ASSERT_TRUE(reader->getMetadata().map.has_value());
    EXPECT_EQ(*reader->getMetadata().map, drawn);
    EXPECT_FALSE(open(fileStart() + keyFrameOfOneRobot())->getMetadata().map.has_value());

    // One byte beyond the encoded texts, which the map decoder must notice at the chunk's end.
    std::vector<std::uint8_t> longer = ReplayCodec::encodeMap(drawn);
    longer.push_back(0);
    std::vector<std::uint8_t> textBomb;
    // A length of 200 MiB with only 64 bytes behind it, which must be refused as larger than the
    // data, as the case below expects.
    putNumber(textBomb, 200u << 20);
    textBomb.resize(64);
    // The file header alone, with no metadata chunk, for the case where the map comes first.
    std::string header(ReplayCodec::MAGIC, sizeof ReplayCodec::MAGIC);
    putLittleEndian(header, ReplayCodec::FORMAT_VERSION);
    putLittleEndian(header, 0);
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"after the initial state", fileStart() + map + ending, "misplaced map"},
        {"twice", headerAndMetadata() + map + map + init + ending, "misplaced map"},
        {"before the metadata", header + map, "misplaced map"},
        {"with more after its texts", headerAndMetadata() + chunk(ReplayCodec::CHUNK_MAP, longer) + init + ending,
         "map: unexpected data after the end"},
        {"a text longer than its chunk", headerAndMetadata() + chunk(ReplayCodec::CHUNK_MAP, textBomb) + init,
         "map: count larger than the data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOpening(c.bytes), std::string("Damaged replay file game.krx: ") + c.message) << c.name;

    // Versions before 3 had no map chunk.
    std::string older = headerAndMetadata() + map + init;
    older[8] = 2;
    EXPECT_EQ(errorOpening(older), "Damaged replay file game.krx: unknown chunk type");
}

TEST(ReplayDamage, OlderVersionsOpenAsTheyWereWritten)
{
    for (const char* file : {"tests/data/replays/version1.krx", "tests/data/replays/version2.krx"}) {
        SCOPED_TRACE(file);
        // Opened by path relative to the working directory, which must therefore contain
        // tests/data/replays.
        ReplayReader reader(file);
        EXPECT_FALSE(reader.isInterrupted());
        EXPECT_EQ(reader.getFrameCount(), 3);
        EXPECT_EQ(reader.getLastTurn(), 2);
    }
}

} // namespace
