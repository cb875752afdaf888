/*
 * Writes the replay file chunk by chunk: the file header and metadata (plus a map when there is
 * one) on construction, then the initial state, the frames and the end record. Each chunk is
 * compressed, checksummed, written after a header of four little-endian words and flushed before
 * writeChunk returns. Key frames are encoded without a previous state and delta frames against the
 * state written just before. The header record of every frame chunk is kept, so that finish can
 * list them all in the end record; after finish every write throws.
 */
#include "krellix/ReplayWriter.h"

#include "krellix/ReplayCodec.h"

#include <algorithm>
#include <stdexcept>

namespace krellix {

namespace {
// Lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
void putLittleEndian(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
} // namespace

ReplayWriter::ReplayWriter(const std::string& replayPath, const ReplayMetadata& metadata, int keyFrameInterval)
    : path(replayPath), keyFrameInterval(std::clamp(keyFrameInterval, 1, ReplayCodec::KEY_FRAME_INTERVAL))
{
    file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("Failed to create replay file " + path);
    // Zero-filled first; the magic goes at the start and the format version at offset 8.
    std::uint8_t header[ReplayCodec::FILE_HEADER_SIZE] = {};
    std::copy(std::begin(ReplayCodec::MAGIC), std::end(ReplayCodec::MAGIC), header);
    putLittleEndian(header + 8, ReplayCodec::FORMAT_VERSION);
    writeBytes(header, sizeof header);
    writeChunk(ReplayCodec::CHUNK_METADATA, ReplayCodec::encodeMetadata(metadata));
    if (metadata.map)
        writeChunk(ReplayCodec::CHUNK_MAP, ReplayCodec::encodeMap(*metadata.map));
}

ReplayWriter::~ReplayWriter()
{
    if (file)
        std::fclose(file);
}

// What a reader would refuse as more than any map holds is not written either.
void ReplayWriter::writeInitState(const GameInitState& state)
{
    // Checked before anything is written, so a refused state leaves no partial chunk in the file.
    if (state.cells.size() > ReplayCodec::MAX_CELLS)
        throw std::runtime_error("Replay of a map too large for " + path);
    writeChunk(ReplayCodec::CHUNK_INIT, ReplayCodec::encodeInitState(state));
}

void ReplayWriter::writeFrame(const GameState& state)
{
    if (state.robots.size() + state.bases.size() > ReplayCodec::MAX_CELLS)
        throw std::runtime_error("Replay of a map too large for " + path);
    // With an interval of 3, frames 0, 3 and 6 are key frames, and frames 1, 2, 4 and 5 are deltas
    // against the frame just before them.
    const bool key = frameCount % keyFrameInterval == 0;
    frameChunks.push_back(writeChunk(key ? ReplayCodec::CHUNK_KEY_FRAME : ReplayCodec::CHUNK_DELTA_FRAME,
                                     ReplayCodec::encodeFrame(state, key ? nullptr : &previous)));
    previous = state;
    ++frameCount;
}

void ReplayWriter::finish()
{
    writeChunk(ReplayCodec::CHUNK_END, ReplayCodec::encodeEndRecord(frameChunks));
    finished = true;
}

ReplayCodec::FrameChunkRecord ReplayWriter::writeChunk(std::uint32_t type, const std::vector<std::uint8_t>& raw)
{
    // Checked here, so every chunk type is refused after finish, a second end record included.
    if (finished)
        throw std::runtime_error("Replay file " + path + " is already finished");
    if (raw.size() > ReplayCodec::MAX_CHUNK_SIZE)
        throw std::runtime_error("Replay chunk too large for " + path);
    const std::vector<std::uint8_t> compressed = ReplayCodec::compress(raw);
    // The checksum covers the compressed bytes, the ones that go into the file.
    const ReplayCodec::FrameChunkRecord written{
        type == ReplayCodec::CHUNK_KEY_FRAME, static_cast<std::uint32_t>(compressed.size()),
        static_cast<std::uint32_t>(raw.size()), ReplayCodec::checksum(compressed)};
    std::uint8_t header[ReplayCodec::CHUNK_HEADER_SIZE];
    putLittleEndian(header, type);
    putLittleEndian(header + 4, written.compressedSize);
    putLittleEndian(header + 8, written.rawSize);
    putLittleEndian(header + 12, written.checksum);
    writeBytes(header, sizeof header);
    writeBytes(compressed.data(), compressed.size());
    // A flush after every chunk means that a crash can cut only the last chunk, which a reader
    // sees as a truncated file.
    if (std::fflush(file) != 0)
        throw std::runtime_error("Failed to write replay file " + path);
    return written;
}

void ReplayWriter::writeBytes(const void* data, std::size_t size)
{
    if (size && std::fwrite(data, 1, size, file) != size)
        throw std::runtime_error("Failed to write replay file " + path);
    bytesWritten += size;
}

} // namespace krellix
