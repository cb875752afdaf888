#include "krellix/ReplayWriter.h"

#include "krellix/ReplayCodec.h"

#include <algorithm>
#include <stdexcept>

namespace krellix {

namespace {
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
    std::uint8_t header[ReplayCodec::FILE_HEADER_SIZE] = {};
    std::copy(std::begin(ReplayCodec::MAGIC), std::end(ReplayCodec::MAGIC), header);
    putLittleEndian(header + 8, ReplayCodec::FORMAT_VERSION);
    writeBytes(header, sizeof header);
    writeChunk(ReplayCodec::CHUNK_METADATA, ReplayCodec::encodeMetadata(metadata));
}

ReplayWriter::~ReplayWriter()
{
    if (file)
        std::fclose(file);
}

void ReplayWriter::writeInitState(const GameInitState& state)
{
    writeChunk(ReplayCodec::CHUNK_INIT, ReplayCodec::encodeInitState(state));
}

void ReplayWriter::writeFrame(const GameState& state)
{
    const bool key = frameCount % keyFrameInterval == 0;
    writeChunk(key ? ReplayCodec::CHUNK_KEY_FRAME : ReplayCodec::CHUNK_DELTA_FRAME,
               ReplayCodec::encodeFrame(state, key ? nullptr : &previous));
    previous = state;
    ++frameCount;
}

void ReplayWriter::writeChunk(std::uint32_t type, const std::vector<std::uint8_t>& raw)
{
    if (raw.size() > ReplayCodec::MAX_CHUNK_SIZE)
        throw std::runtime_error("Replay chunk too large for " + path);
    const std::vector<std::uint8_t> compressed = ReplayCodec::compress(raw);
    std::uint8_t header[ReplayCodec::CHUNK_HEADER_SIZE];
    putLittleEndian(header, type);
    putLittleEndian(header + 4, static_cast<std::uint32_t>(compressed.size()));
    putLittleEndian(header + 8, static_cast<std::uint32_t>(raw.size()));
    putLittleEndian(header + 12, ReplayCodec::checksum(compressed));
    writeBytes(header, sizeof header);
    writeBytes(compressed.data(), compressed.size());
    if (std::fflush(file) != 0)
        throw std::runtime_error("Failed to write replay file " + path);
}

void ReplayWriter::writeBytes(const void* data, std::size_t size)
{
    if (size && std::fwrite(data, 1, size, file) != size)
        throw std::runtime_error("Failed to write replay file " + path);
    bytesWritten += size;
}

} // namespace krellix
