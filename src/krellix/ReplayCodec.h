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
// Version 2 adds what robot programs reported, version 3 the teams that
// forfeited; older files read the same way.
constexpr std::uint32_t FORMAT_VERSION = 3;
constexpr std::uint32_t CHUNK_METADATA = 0x4154454d; // "META"
constexpr std::uint32_t CHUNK_INIT = 0x54494e49;     // "INIT"
constexpr std::uint32_t CHUNK_KEY_FRAME = 0x4659454b; // "KEYF"
constexpr std::uint32_t CHUNK_DELTA_FRAME = 0x544c4544; // "DELT"
constexpr std::size_t FILE_HEADER_SIZE = 16;
constexpr std::size_t CHUNK_HEADER_SIZE = 16;
// A chunk larger than this is not something we wrote.
constexpr std::uint32_t MAX_CHUNK_SIZE = 256u * 1024u * 1024u;
// Every this many frames a frame is stored whole, so that a reader can jump.
constexpr int KEY_FRAME_INTERVAL = 32;

std::vector<std::uint8_t> encodeMetadata(const ReplayMetadata& metadata);
ReplayMetadata decodeMetadata(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> encodeInitState(const GameInitState& state);
GameInitState decodeInitState(const std::vector<std::uint8_t>& bytes);

// previous is null for a key frame.
std::vector<std::uint8_t> encodeFrame(const GameState& state, const GameState* previous);
GameState decodeFrame(const std::vector<std::uint8_t>& bytes, const GameState* previous);

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& raw);
// Throws unless the data inflates to exactly rawSize bytes.
std::vector<std::uint8_t> decompress(const std::vector<std::uint8_t>& compressed, std::uint32_t rawSize);
std::uint32_t checksum(const std::vector<std::uint8_t>& bytes);

} // namespace ReplayCodec

} // namespace krellix
