/*
 * Opens a replay and scans it once, chunk by chunk, checking each header, the order of chunks and
 * every payload's checksum; the metadata, the map and the initial state are decoded then, while
 * frame chunks are kept only as positions. Frames are decoded later on request by readFrame, which
 * steps back to the nearest key frame and applies the delta frames after it, keeping the last
 * decoded frame in cachedFrame and cachedIndex so that stepping forwards continues from it. Every
 * fault in the data goes through fail, which names the file, and both constructors run scan before
 * anything else can read.
 */
#include "krellix/ReplayReader.h"

#include "krellix/ReplayCodec.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

namespace krellix {

namespace {
// Opening a pipe or a device would block or read without end.
std::unique_ptr<std::istream> openRegularFile(const std::string& path)
{
    // The error_code overload does not throw: a missing or unreadable path counts as not regular,
    // so the file is simply left unopened.
    std::error_code error;
    auto file = std::make_unique<std::ifstream>();
    if (std::filesystem::is_regular_file(path, error))
        file->open(path, std::ios::binary);
    // With failbit set the returned stream tests false, so the constructors report a failed open
    // and isReplayFile returns false, and no caller has to handle a null pointer.
    if (!file->is_open())
        file->setstate(std::ios::failbit);
    return file;
}

// Builds the value from the last byte down, so the first byte is the least significant: bytes 01
// 02 03 04 give 0x04, 0x0403, 0x040302 and then 0x04030201.
std::uint32_t getLittleEndian(const std::uint8_t* in)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}
} // namespace

bool ReplayReader::isReplayFile(const std::string& path)
{
    const auto file = openRegularFile(path);
    // A file shorter than the magic fails the read and yields false.
    char magic[sizeof ReplayCodec::MAGIC] = {};
    return file->read(magic, sizeof magic) && std::memcmp(magic, ReplayCodec::MAGIC, sizeof magic) == 0;
}

void ReplayReader::fail(const std::string& what) const
{
    throw std::runtime_error("Damaged replay file " + path + ": " + what);
}

std::vector<std::uint8_t> ReplayReader::readPayload(const ChunkEntry& entry, std::uint64_t size)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A previous read that hit the end leaves failbit set, and seekg does nothing on a failed
    // stream, so the flags are cleared first.
    in.clear();
    in.seekg(static_cast<std::streamoff>(entry.offset));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        fail("unreadable chunk");
    return bytes;
}

// Whatever goes wrong while a payload is decoded, out of memory included,
// is damage of this file.
template <typename Decode>
auto ReplayReader::decodeChunk(const ChunkEntry& entry, const std::string& what, Decode&& decode)
{
    // The checksum covers the compressed bytes and is tested before any inflating is done.
    const std::vector<std::uint8_t> compressed = readPayload(entry, entry.compressedSize);
    if (ReplayCodec::checksum(compressed) != entry.checksum)
        fail(what + "checksum mismatch");
    std::string problem;
    // The prefix what is either empty or ends in ": ", so messages read as "map: ..." or "frame 7:
    // ...".
    try {
        return decode(ReplayCodec::CompressedPayload{compressed, entry.rawSize});
    } catch (const std::bad_alloc&) {
        problem = "too large to read";
    } catch (const std::exception& error) {
        problem = error.what();
    }
    // fail always throws, so this path returns no value.
    fail(what + problem);
}

ReplayReader::ReplayReader(const std::string& replayPath)
    : path(replayPath), stream(openRegularFile(replayPath)), in(*stream)
{
    if (!in)
        throw std::runtime_error("Failed to open replay file " + path);
    scan();
}

ReplayReader::ReplayReader(std::unique_ptr<std::istream> source, const std::string& name)
    : path(name), stream(std::move(source)), in(*stream)
{
    if (!in)
        throw std::runtime_error("Failed to open replay file " + path);
    scan();
}

void ReplayReader::scan()
{
    // The size is found by seeking to the end; a stream that cannot seek reports -1 and is
    // refused.
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0);
    if (end < 0 || !in)
        throw std::runtime_error("Failed to open replay file " + path);
    fileSize = static_cast<std::uint64_t>(end);

    std::uint8_t header[ReplayCodec::FILE_HEADER_SIZE];
    if (fileSize < sizeof header || !in.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::memcmp(header, ReplayCodec::MAGIC, sizeof ReplayCodec::MAGIC) != 0)
        throw std::runtime_error("Not a Krellix replay file: " + path);
    // The version is the four bytes after the eight of the magic.
    formatVersion = getLittleEndian(header + 8);
    if (formatVersion == 0 || formatVersion > ReplayCodec::FORMAT_VERSION)
        throw std::runtime_error("Unsupported replay format version " + std::to_string(formatVersion) + " in " + path);

    std::uint64_t offset = sizeof header;
    bool haveMetadata = false;
    bool haveInit = false;
    bool haveEnd = false;
    // offset is always the start of the next chunk header.
    while (offset < fileSize) {
        // Fewer than 16 bytes left cannot be a whole header, which is taken as a recording cut
        // short, not as damage.
        if (fileSize - offset < ReplayCodec::CHUNK_HEADER_SIZE) {
            truncated = true;
            break;
        }
        std::uint8_t chunkHeader[ReplayCodec::CHUNK_HEADER_SIZE];
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(reinterpret_cast<char*>(chunkHeader), sizeof chunkHeader))
            fail("unreadable chunk header");
        ChunkEntry entry;
        entry.type = getLittleEndian(chunkHeader);
        entry.compressedSize = getLittleEndian(chunkHeader + 4);
        entry.rawSize = getLittleEndian(chunkHeader + 8);
        entry.checksum = getLittleEndian(chunkHeader + 12);
        entry.offset = offset + sizeof chunkHeader;
        if (!isKnownChunkType(entry.type))
            fail("unknown chunk type");
        // Both sizes are limited before any buffer is allocated for the payload.
        if (entry.rawSize > ReplayCodec::MAX_CHUNK_SIZE || entry.compressedSize > ReplayCodec::MAX_CHUNK_SIZE)
            fail("chunk too large");
        // Here entry.offset never exceeds fileSize, so the subtraction cannot wrap. Example:
        // fileSize 100, payload at 60, compressedSize 50: only 40 bytes remain, and those 40 are
        // read and tested.
        if (fileSize - entry.offset < entry.compressedSize) {
            // A recording cut short leaves the start of a payload. A payload
            // that is whole, or is no payload at all, means that the size is
            // wrong and later chunks may follow: damage, not a cut.
            if (!ReplayCodec::isCutPayload(readPayload(entry, fileSize - entry.offset), entry.rawSize))
                fail("chunk size points past the end of its data");
            truncated = true;
            break;
        }
        offset = entry.offset + entry.compressedSize;

        switch (entry.type) {
        case ReplayCodec::CHUNK_METADATA:
            if (haveMetadata)
                fail("second metadata chunk");
            metadata = decodeChunk(entry, "", [](const ReplayCodec::CompressedPayload& payload) {
                return ReplayCodec::decodeMetadata(payload);
            });
            haveMetadata = true;
            break;
        case ReplayCodec::CHUNK_MAP:
            // A map chunk is allowed only once, after the metadata and before the initial state.
            if (!haveMetadata || haveInit || metadata.map)
                fail("misplaced map");
            metadata.map = decodeChunk(entry, "map: ", [](const ReplayCodec::CompressedPayload& payload) {
                return ReplayCodec::decodeMap(payload);
            });
            break;
        case ReplayCodec::CHUNK_INIT:
            if (!haveMetadata || haveInit)
                fail("misplaced initial state");
            initState = decodeChunk(entry, "", [](const ReplayCodec::CompressedPayload& payload) {
                return ReplayCodec::decodeInitState(payload);
            });
            haveInit = true;
            break;
        case ReplayCodec::CHUNK_KEY_FRAME:
        case ReplayCodec::CHUNK_DELTA_FRAME:
            if (!haveInit)
                fail("frame before the initial state");
            // Requiring frame 0 to be a key frame guarantees that the backward search in readFrame
            // always stops.
            if (frames.empty() && entry.type != ReplayCodec::CHUNK_KEY_FRAME)
                fail("first frame is not a key frame");
            // Reading the payload once here checks it without keeping it.
            if (ReplayCodec::checksum(readPayload(entry, entry.compressedSize)) != entry.checksum)
                fail("checksum mismatch in frame " + std::to_string(frames.size()));
            frames.push_back(entry);
            break;
        case ReplayCodec::CHUNK_END:
            if (!haveInit)
                fail("misplaced end record");
            checkEndRecord(entry);
            if (offset != fileSize)
                fail("data after the end record");
            haveEnd = true;
            break;
        }
    }
    if (!haveMetadata || !haveInit)
        fail(truncated ? "file ends before the first frame" : "missing metadata or initial state");
    // From version 3 on, a finished recording ends with an end record, so its absence means an
    // interruption; older files never had one, so for them only a cut counts.
    interrupted = formatVersion >= ReplayCodec::FIRST_VERSION_WITH_END_RECORD ? !haveEnd : truncated;
}

bool ReplayReader::isKnownChunkType(std::uint32_t type) const
{
    switch (type) {
    case ReplayCodec::CHUNK_METADATA:
    case ReplayCodec::CHUNK_INIT:
    case ReplayCodec::CHUNK_KEY_FRAME:
    case ReplayCodec::CHUNK_DELTA_FRAME:
        return true;
    case ReplayCodec::CHUNK_END:
    case ReplayCodec::CHUNK_MAP:
        // Files older than version 3 cannot hold these chunk types, so meeting one there is
        // treated as an unknown type.
        return formatVersion >= ReplayCodec::FIRST_VERSION_WITH_END_RECORD;
    default:
        return false;
    }
}

void ReplayReader::checkEndRecord(const ChunkEntry& entry)
{
    const std::vector<ReplayCodec::FrameChunkRecord> listed =
        decodeChunk(entry, "end record: ", [this](const ReplayCodec::CompressedPayload& payload) {
            // The count of frames already scanned is passed as maxFrames, so a record claiming
            // more is refused before its list is allocated.
            return ReplayCodec::decodeEndRecord(payload, frames.size());
        });
    if (listed.size() != frames.size())
        fail("the end record lists " + std::to_string(listed.size()) + " frames, the file holds " +
             std::to_string(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const ChunkEntry& frame = frames[i];
        // The header read during the scan is rebuilt as a record so that it can be compared field
        // by field with what the end record lists.
        const ReplayCodec::FrameChunkRecord found{frame.type == ReplayCodec::CHUNK_KEY_FRAME, frame.compressedSize,
                                                  frame.rawSize, frame.checksum};
        if (!(found == listed[i]))
            fail("frame " + std::to_string(i) + " differs from the end record");
    }
}

std::int32_t ReplayReader::getLastTurn()
{
    // Decoding the last frame moves the cache to it; -1 stands for a replay with no frames.
    return frames.empty() ? -1 : readFrame(getFrameCount() - 1).iteration;
}

GameState ReplayReader::readFrame(int index)
{
    if (index < 0 || index >= getFrameCount())
        throw std::out_of_range("replay frame " + std::to_string(index) + " out of range");
    if (cachedIndex == index)
        return cachedFrame;
    int key = index;
    while (frames[static_cast<std::size_t>(key)].type != ReplayCodec::CHUNK_KEY_FRAME)
        --key;
    // Going forwards within the same key interval continues from the cached frame.
    const int start = cachedIndex >= key && cachedIndex < index ? cachedIndex + 1 : key;
    for (int i = start; i <= index; ++i) {
        // previous points at cachedFrame, which the decoder reads before the assignment replaces
        // it with the new frame.
        const GameState* previous = i == key ? nullptr : &cachedFrame;
        // Marked invalid first, so a decode that throws leaves no cached index, and the next call
        // starts again from a key frame.
        cachedIndex = -1;
        cachedFrame = decodeChunk(frames[static_cast<std::size_t>(i)], "frame " + std::to_string(i) + ": ",
                                  [previous](const ReplayCodec::CompressedPayload& payload) {
                                      return ReplayCodec::decodeFrame(payload, previous);
                                  });
        cachedIndex = i;
    }
    return cachedFrame;
}

} // namespace krellix
