#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix/ReplayMetadata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krellix {

// The encoding of the chunks of a replay file (see docs/replay-format.md).
// Decoding never trusts a count or a length: everything is checked against
// the bytes that are actually there, and bad data throws std::runtime_error.
namespace ReplayCodec {

constexpr char MAGIC[8] = {'K', 'R', 'X', 'R', 'E', 'P', 'L', 'Y'};
// Version 2 adds what robot programs reported, version 3 the end record and
// the teams that forfeited; older files read by the same rules.
constexpr std::uint32_t FORMAT_VERSION = 3;
// The first version that closes a finished recording with an end record.
constexpr std::uint32_t FIRST_VERSION_WITH_END_RECORD = 3;
constexpr std::uint32_t CHUNK_METADATA = 0x4154454d;    // "META"
constexpr std::uint32_t CHUNK_INIT = 0x54494e49;        // "INIT"
constexpr std::uint32_t CHUNK_KEY_FRAME = 0x4659454b;   // "KEYF"
constexpr std::uint32_t CHUNK_DELTA_FRAME = 0x544c4544; // "DELT"
constexpr std::uint32_t CHUNK_END = 0x52444e45;         // "ENDR"
// Optional, between the metadata and the initial state: the drawn map played on.
constexpr std::uint32_t CHUNK_MAP = 0x4450414d; // "MAPD"
constexpr std::size_t FILE_HEADER_SIZE = 16;
constexpr std::size_t CHUNK_HEADER_SIZE = 16;
// A chunk larger than this is not something we wrote.
constexpr std::uint32_t MAX_CHUNK_SIZE = 256u * 1024u * 1024u;
// Every this many frames a frame is stored whole, so that a reader can jump.
constexpr int KEY_FRAME_INTERVAL = 32;
// No game has a larger map (GameSession::MAX_MAP_CELLS), and every robot and
// base stands on a cell of its own: larger counts are damage, not a game.
constexpr std::size_t MAX_CELLS = 1000000;

// A chunk payload as it lies in the file. Decoders inflate it as they read,
// so that what they hold grows with the data actually there, never with
// what a header or a count claims.
struct CompressedPayload {
    const std::vector<std::uint8_t>& bytes;
    // What the payload claims to inflate to; it must, exactly.
    std::uint32_t rawSize;
};

// What the end record says about one frame chunk: its header.
struct FrameChunkRecord {
    bool keyFrame = false;
    std::uint32_t compressedSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t checksum = 0;

    bool operator==(const FrameChunkRecord& other) const
    {
        return keyFrame == other.keyFrame && compressedSize == other.compressedSize && rawSize == other.rawSize &&
               checksum == other.checksum;
    }
};

// Every decoder takes the raw payload or the compressed one.
std::vector<std::uint8_t> encodeMetadata(const ReplayMetadata& metadata);
ReplayMetadata decodeMetadata(const std::vector<std::uint8_t>& bytes);
ReplayMetadata decodeMetadata(const CompressedPayload& payload);

std::vector<std::uint8_t> encodeMap(const ReplayMap& map);
ReplayMap decodeMap(const std::vector<std::uint8_t>& bytes);
ReplayMap decodeMap(const CompressedPayload& payload);

std::vector<std::uint8_t> encodeInitState(const GameInitState& state);
GameInitState decodeInitState(const std::vector<std::uint8_t>& bytes);
GameInitState decodeInitState(const CompressedPayload& payload);

// previous is null for a key frame.
std::vector<std::uint8_t> encodeFrame(const GameState& state, const GameState* previous);
GameState decodeFrame(const std::vector<std::uint8_t>& bytes, const GameState* previous);
GameState decodeFrame(const CompressedPayload& payload, const GameState* previous);

// The end record: the header of every frame chunk, in order. A record of
// more than maxFrames frames is refused before it is read.
std::vector<std::uint8_t> encodeEndRecord(const std::vector<FrameChunkRecord>& frames);
std::vector<FrameChunkRecord> decodeEndRecord(const std::vector<std::uint8_t>& bytes, std::size_t maxFrames);
std::vector<FrameChunkRecord> decodeEndRecord(const CompressedPayload& payload, std::size_t maxFrames);

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& raw);
// Throws unless the data inflates to exactly rawSize bytes.
std::vector<std::uint8_t> decompress(const std::vector<std::uint8_t>& compressed, std::uint32_t rawSize);
// Whether the bytes can be the start of a payload cut short: they inflate
// without error to at most rawSize bytes and the compressed stream has not
// ended. A payload whose stream ends within them was complete, so a chunk
// size that points beyond them is damage.
bool isCutPayload(const std::vector<std::uint8_t>& present, std::uint32_t rawSize);
std::uint32_t checksum(const std::vector<std::uint8_t>& bytes);

} // namespace ReplayCodec

} // namespace krellix
