// Feeds arbitrary bytes to the replay reader and to the decoders of its
// chunks. Every input must end in a replay or a runtime error: no crash, no
// hang, no unbounded allocation. The reader reads from memory, so the harness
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
    } catch (const std::runtime_error&) {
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

std::string withRepairedChecksums(std::string bytes)
{
    std::size_t offset = ReplayCodec::FILE_HEADER_SIZE;
    while (bytes.size() >= offset + ReplayCodec::CHUNK_HEADER_SIZE) {
        const std::uint32_t size = getLittleEndian(bytes, offset + 4);
        const std::size_t payload = offset + ReplayCodec::CHUNK_HEADER_SIZE;
        if (bytes.size() - payload < size)
            break;
        const std::vector<std::uint8_t> compressed(bytes.begin() + static_cast<std::ptrdiff_t>(payload),
                                                   bytes.begin() + static_cast<std::ptrdiff_t>(payload + size));
        putLittleEndian(bytes, offset + 12, ReplayCodec::checksum(compressed));
        offset = payload + size;
    }
    return bytes;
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
