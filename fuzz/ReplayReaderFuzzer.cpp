// Feeds arbitrary bytes to the replay reader and to the decoders of its
// chunks. Every input must end in a replay or a runtime error: no crash, no
// hang, no unbounded allocation (inputs of a few hundred kilobytes can hold
// chunks that inflate to the largest size a chunk may have). The reader reads from memory, so the harness
// touches no file.
//
// Each input is read three ways: as a file; as a file whose chunk checksums
// have been put right, so that mutations reach the decompressor and the
// decoders behind the checksum; and as the raw payload of each kind of chunk.
// A payload that decodes must encode back to the same snapshot.

#include "krellix/ReplayCodec.h"
#include "krellix/ReplayReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace krellix;

// Every refusal is one of the reader's own: never a bare error from inside.
void readReplay(const std::string& bytes)
{
    try {
        ReplayReader reader(std::make_unique<std::istringstream>(bytes), "fuzz input");
        const int frames = reader.getFrameCount();
        for (int i = 0; i < frames; ++i)
            reader.readFrame(i);
        if (frames > 1) {
            // Backwards: from the key frame again.
            reader.readFrame(frames / 2);
            reader.readFrame(0);
        }
        if (reader.isInterrupted())
            reader.getLastTurn();
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        if (message.rfind("Damaged replay file fuzz input: ", 0) != 0 &&
            message != "Not a Krellix replay file: fuzz input" &&
            message.rfind("Unsupported replay format version ", 0) != 0)
            __builtin_trap();
    }
}

void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::uint32_t getLittleEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Puts every chunk checksum right and rebuilds the end record from the frame
// chunks before it, so that mutations reach the decompressor and the decoders.
std::string withRepairedChecksums(const std::string& bytes)
{
    if (bytes.size() < ReplayCodec::FILE_HEADER_SIZE)
        return bytes;
    std::string repaired = bytes.substr(0, ReplayCodec::FILE_HEADER_SIZE);
    std::vector<ReplayCodec::FrameChunkRecord> frames;
    std::size_t offset = ReplayCodec::FILE_HEADER_SIZE;
    while (bytes.size() >= offset + ReplayCodec::CHUNK_HEADER_SIZE) {
        const std::uint32_t type = getLittleEndian(bytes, offset);
        const std::uint32_t size = getLittleEndian(bytes, offset + 4);
        const std::size_t payload = offset + ReplayCodec::CHUNK_HEADER_SIZE;
        if (bytes.size() - payload < size)
            break;
        std::vector<std::uint8_t> compressed(bytes.begin() + static_cast<std::ptrdiff_t>(payload),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(payload + size));
        std::uint32_t rawSize = getLittleEndian(bytes, offset + 8);
        if (type == ReplayCodec::CHUNK_END) {
            const std::vector<std::uint8_t> raw = ReplayCodec::encodeEndRecord(frames);
            compressed = ReplayCodec::compress(raw);
            rawSize = static_cast<std::uint32_t>(raw.size());
        }
        const std::uint32_t checksum = ReplayCodec::checksum(compressed);
        if (type == ReplayCodec::CHUNK_KEY_FRAME || type == ReplayCodec::CHUNK_DELTA_FRAME)
            frames.push_back({type == ReplayCodec::CHUNK_KEY_FRAME, size, rawSize, checksum});
        std::string header(ReplayCodec::CHUNK_HEADER_SIZE, '\0');
        putLittleEndian(header, 0, type);
        putLittleEndian(header, 4, static_cast<std::uint32_t>(compressed.size()));
        putLittleEndian(header, 8, rawSize);
        putLittleEndian(header, 12, checksum);
        repaired += header;
        repaired.append(compressed.begin(), compressed.end());
        offset = payload + size;
    }
    return repaired + bytes.substr(offset);
}

// A frame to decode deltas against: a few robots and bases.
const GameState& previousFrame()
{
    static const GameState frame = [] {
        GameState state;
        state.iteration = 7;
        for (int i = 0; i < 4; ++i) {
            RobotState robot;
            robot.id = i * 2;
            robot.teamId = i % 2;
            robot.hitpoints = robot.maxHitpoints = 5;
            robot.coord = Coord(i, 3 - i);
            robot.moving = i % 2 == 0;
            robot.moveCoord = Coord(i + 1, 3 - i);
            state.robots.push_back(robot);
            BaseState base;
            base.id = i;
            base.teamId = i - 1;
            base.attackTeamId = -1;
            state.bases.push_back(base);
        }
        return state;
    }();
    return frame;
}

void checkFrameRoundTrip(const std::vector<std::uint8_t>& payload, const GameState* previous)
{
    GameState decoded;
    try {
        decoded = ReplayCodec::decodeFrame(payload, previous);
    } catch (const std::runtime_error&) {
        return;
    }
    if (ReplayCodec::decodeFrame(ReplayCodec::encodeFrame(decoded, previous), previous) != decoded)
        __builtin_trap();
}

void decodePayloads(const std::vector<std::uint8_t>& payload)
{
    try {
        const ReplayMetadata metadata = ReplayCodec::decodeMetadata(payload);
        if (!(ReplayCodec::decodeMetadata(ReplayCodec::encodeMetadata(metadata)) == metadata))
            __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    try {
        const GameInitState init = ReplayCodec::decodeInitState(payload);
        if (!(ReplayCodec::decodeInitState(ReplayCodec::encodeInitState(init)) == init))
            __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    checkFrameRoundTrip(payload, nullptr);
    checkFrameRoundTrip(payload, &previousFrame());
    try {
        const auto frames = ReplayCodec::decodeEndRecord(payload, payload.size());
        if (!(ReplayCodec::decodeEndRecord(ReplayCodec::encodeEndRecord(frames), frames.size()) == frames))
            __builtin_trap();
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readReplay(bytes);
    readReplay(withRepairedChecksums(bytes));
    decodePayloads(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
