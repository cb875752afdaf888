/*
 * Records frames into a replay file through a ReplayWriter and reads them back from that same
 * file. append writes each frame, records its offset, size and key flag under indexMutex, and only
 * then publishes completeBytes and frameCount, so a reader never asks for a frame whose bytes are
 * not yet written. readFrame, serialised by readMutex, walks back to the nearest key frame or
 * cached predecessor. It checks each chunk's header, decodes the deltas in order and caches every
 * decoded frame, then evicts the least recently used entries above the byte limit. begin must
 * precede append, and a second finish does nothing.
 */
#include "krellix/FrameStore.h"

#include "krellix/ReplayCodec.h"
#include "krellix/ReplayWriter.h"

#include <filesystem>
#include <stdexcept>

namespace krellix {

namespace {

std::uint32_t littleEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Reads four bytes starting at at, taking the byte at at+3 as the most significant. For
    // example, bytes 01 02 00 00 give 0x0201, which is 513.
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | bytes[at + i];
    return value;
}

// What a decoded frame takes in memory, near enough to budget the cache.
std::size_t memoryOf(const GameState& frame)
{
    // Capacities rather than sizes are counted, since reserved space is what the vectors hold.
    std::size_t bytes =
        sizeof frame + frame.robots.capacity() * sizeof(RobotState) + frame.bases.capacity() * sizeof(BaseState);
    for (const RobotState& robot : frame.robots)
        if (robot.debugText.capacity() > 15)
            bytes += robot.debugText.capacity() + 1;
    return bytes;
}

} // namespace

FrameStore::FrameStore(std::string path, std::size_t cacheBytes) : path(std::move(path)), cacheLimit(cacheBytes) {}

FrameStore::~FrameStore() = default;

void FrameStore::begin(const ReplayMetadata& metadata, const GameInitState& init)
{
    // The check comes first, so a second begin leaves the current writer in place.
    if (begun.load())
        throw std::logic_error("recording already begun: " + path);
    writer = std::make_unique<ReplayWriter>(path, metadata, KEY_FRAME_INTERVAL);
    writer->writeInitState(init);
    // After the init state alone, the start of the file is already a complete replay with zero
    // frames.
    completeBytes.store(writer->getBytesWritten());
    begun.store(true);
}

void FrameStore::append(const GameState& frame)
{
    if (!begun.load() || finished.load())
        throw std::logic_error("recording not open: " + path);
    // The writer is null only after a failed write reset it at the catch below. Every later append
    // then reports the same write failure.
    if (!writer)
        throw std::runtime_error("Failed to write replay file " + path);
    const std::uint64_t offset = writer->getBytesWritten();
    // This must match the writer's own key schedule, since decode rejects a chunk whose type
    // disagrees. Both use KEY_FRAME_INTERVAL, so frames 0, 8, 16 and so on are key frames.
    const bool key = writer->getFrameCount() % KEY_FRAME_INTERVAL == 0;
    try {
        writer->writeFrame(frame);
    } catch (...) {
        // A chunk may be half written: nothing after it could be read.
        writer.reset();
        throw;
    }
    const std::uint64_t end = writer->getBytesWritten();
    {
        std::lock_guard<std::mutex> lock(indexMutex);
        // The chunk is indexed before frameCount grows. A reader that sees count n therefore
        // always finds chunk n-1.
        chunks.push_back({offset, static_cast<std::uint32_t>(end - offset), key});
    }
    completeBytes.store(end);
    frameCount.fetch_add(1);
}

void FrameStore::finish()
{
    if (finished.load())
        return;
    // The file size is checked only when a writer was actually closed here.
    const bool closing = writer != nullptr;
    if (closing) {
        try {
            writer->finish();
        } catch (const std::exception&) {
            // Without its end record the file reads as an interrupted
            // recording; every frame written stays readable.
        }
    }
    writer.reset();
    if (closing) {
        // Whatever the writer adds when it closes belongs to a complete replay.
        std::error_code error;
        // The size is read after the writer is destroyed, so it includes whatever closing added. A
        // size smaller than completeBytes, or an error, keeps the earlier value.
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size >= completeBytes.load())
            completeBytes.store(size);
    }
    finished.store(true);
}

void FrameStore::fail(const std::string& what) const
{
    throw std::runtime_error("Damaged recording " + path + ": " + what);
}

std::shared_ptr<const GameState> FrameStore::readFrame(int index)
{
    if (index < 0 || index >= getFrameCount())
        throw std::out_of_range("recorded frame " + std::to_string(index) + " out of range");
    std::lock_guard<std::mutex> lock(readMutex);
    const auto cached = cache.find(index);
    if (cached != cache.end()) {
        // A cache hit refreshes its use stamp, so eviction keeps it over older frames.
        cached->second.lastUse = ++useClock;
        return cached->second.frame;
    }

    // Decoding starts at the frame's key frame, or after the latest frame
    // of its key interval still in the cache.
    std::vector<Chunk> toDecode;
    int first = index;
    std::shared_ptr<const GameState> previous;
    {
        std::lock_guard<std::mutex> indexLock(indexMutex);
        // Frame 0 is always a key frame, so the walk always stops. Take index 13 with nothing
        // cached: first moves from 13 down to 8, and frames 8 through 13 are decoded. If frame 12
        // is cached, first stays at 13 with frame 12 as previous, and only one frame is decoded.
        while (!chunks[static_cast<std::size_t>(first)].key) {
            const auto before = cache.find(first - 1);
            if (before != cache.end()) {
                previous = before->second.frame;
                break;
            }
            --first;
        }
        // The chunks are copied under the lock because append may reallocate the vector. Decoding
        // then proceeds without blocking the writer.
        toDecode.assign(chunks.begin() + first, chunks.begin() + index + 1);
    }
    // The file is opened lazily on the first read that misses the cache, then kept open.
    if (!in.is_open()) {
        in.open(path, std::ios::binary);
        if (!in.is_open())
            fail("the file cannot be opened");
    }
    for (std::size_t i = 0; i < toDecode.size(); ++i) {
        previous = decode(toDecode[i], previous.get());
        // Every intermediate frame is cached too, so stepping forward afterwards decodes a single
        // frame.
        keep(first + static_cast<int>(i), previous);
    }
    // The requested frame is never evicted. The returned pointer keeps it alive regardless.
    evictAllBut(index);
    return previous;
}

std::shared_ptr<const GameState> FrameStore::decode(const Chunk& chunk, const GameState* previous)
{
    std::vector<std::uint8_t> bytes(chunk.size);
    // Clearing the flags lets an earlier end-of-file or failure not block this seek and read.
    in.clear();
    in.seekg(static_cast<std::streamoff>(chunk.offset));
    // A chunk too short to hold its header counts as damage.
    if (chunk.size < ReplayCodec::CHUNK_HEADER_SIZE ||
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        fail("a frame cannot be read");
    const std::uint32_t type = littleEndianAt(bytes, 0);
    const std::uint32_t compressedSize = littleEndianAt(bytes, 4);
    const std::uint32_t rawSize = littleEndianAt(bytes, 8);
    const std::uint32_t checksum = littleEndianAt(bytes, 12);
    // The chunk type must agree with the key flag recorded at append.
    const std::uint32_t expectedType = chunk.key ? ReplayCodec::CHUNK_KEY_FRAME : ReplayCodec::CHUNK_DELTA_FRAME;
    const std::vector<std::uint8_t> compressed(bytes.begin() + ReplayCodec::CHUNK_HEADER_SIZE, bytes.end());
    if (type != expectedType || compressedSize != compressed.size() || ReplayCodec::checksum(compressed) != checksum)
        fail("a frame is not what was written");
    try {
        auto frame = std::make_shared<GameState>(
            ReplayCodec::decodeFrame(ReplayCodec::decompress(compressed, rawSize), chunk.key ? nullptr : previous));
        ++decodedFrames;
        return frame;
    } catch (const std::runtime_error& error) {
        // Codec errors are rethrown as a damaged recording. fail never returns, so no value is
        // needed here.
        fail(error.what());
    }
}

void FrameStore::keep(int index, std::shared_ptr<const GameState> frame)
{
    const std::size_t bytes = memoryOf(*frame);
    // operator[] inserts an empty entry when the index is absent. Its null frame then subtracts
    // zero bytes.
    Cached& entry = cache[index];
    cachedBytes -= entry.frame ? entry.bytes : 0;
    entry = Cached{std::move(frame), bytes, ++useClock};
    cachedBytes += bytes;
}

void FrameStore::evictAllBut(int index)
{
    // Eviction stops at a single entry, so a frame larger than the limit still stays cached. While
    // more than one entry remains, an entry other than index always exists, because index was just
    // kept. Each eviction scans the whole cache.
    while (cachedBytes > cacheLimit && cache.size() > 1) {
        auto oldest = cache.end();
        for (auto entry = cache.begin(); entry != cache.end(); ++entry)
            if (entry->first != index && (oldest == cache.end() || entry->second.lastUse < oldest->second.lastUse))
                oldest = entry;
        cachedBytes -= oldest->second.bytes;
        cache.erase(oldest);
    }
}

std::size_t FrameStore::getCachedBytes() const
{
    // The reading thread changes the cache, so these getters take the same mutex.
    std::lock_guard<std::mutex> lock(readMutex);
    return cachedBytes;
}

std::size_t FrameStore::getCachedFrameCount() const
{
    std::lock_guard<std::mutex> lock(readMutex);
    return cache.size();
}

int FrameStore::getDecodedFrameCount() const
{
    std::lock_guard<std::mutex> lock(readMutex);
    return decodedFrames;
}

} // namespace krellix
