#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix/ReplayMetadata.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace krellix {

// Reads a replay file. Opening scans the chunk headers and checksums without
// keeping the file in memory; frames are decoded on request, from the nearest
// key frame. A recording that was interrupted opens up to its last complete
// frame and says so; a damaged file is refused, also where the damage would
// look like a cut.
class ReplayReader {
public:
    // Throws a runtime error for a file that is missing, foreign or damaged
    // ("Damaged replay file <name>: ...", whatever went wrong inside).
    explicit ReplayReader(const std::string& path);
    // The same from an open binary stream; name stands for the file in messages.
    ReplayReader(std::unique_ptr<std::istream> stream, const std::string& name);

    // Whether the file starts like a replay (the magic header), whatever follows.
    static bool isReplayFile(const std::string& path);

    std::uint32_t getFormatVersion() const { return formatVersion; }
    const ReplayMetadata& getMetadata() const { return metadata; }
    const GameInitState& getInitState() const { return initState; }
    int getFrameCount() const { return static_cast<int>(frames.size()); }
    // True when the file ends inside a chunk.
    bool isTruncated() const { return truncated; }
    // True when the recording stopped before the game's end: a file of
    // version 3 or later without its end record, or an older file that ends
    // inside a chunk (older files cannot tell more).
    bool isInterrupted() const { return interrupted; }
    // The turn of the last frame (its iteration), decoding it; -1 without frames.
    std::int32_t getLastTurn();
    std::uint64_t getFileSize() const { return fileSize; }

    // Frame index from 0; throws std::out_of_range outside the recording.
    GameState readFrame(int index);

private:
    struct ChunkEntry {
        std::uint32_t type = 0;
        std::uint64_t offset = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t rawSize = 0;
        std::uint32_t checksum = 0;
    };

    void scan();
    bool isKnownChunkType(std::uint32_t type) const;
    std::vector<std::uint8_t> readPayload(const ChunkEntry& entry, std::uint64_t size);
    void checkEndRecord(const ChunkEntry& entry);
    template <typename Decode> auto decodeChunk(const ChunkEntry& entry, const std::string& what, Decode&& decode);
    [[noreturn]] void fail(const std::string& what) const;

    std::string path;
    std::unique_ptr<std::istream> stream;
    std::istream& in;
    std::uint64_t fileSize = 0;
    std::uint32_t formatVersion = 0;
    bool truncated = false;
    bool interrupted = false;
    ReplayMetadata metadata;
    GameInitState initState;
    std::vector<ChunkEntry> frames;

    int cachedIndex = -1;
    GameState cachedFrame;
};

} // namespace krellix
