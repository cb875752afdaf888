#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix/ReplayCodec.h"
#include "krellix/ReplayMetadata.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace krellix {

// Writes a replay file as the game runs: every chunk is flushed to the file
// as soon as it is written, so a crash loses at most the frame in progress.
// finish closes the recording with the end record; a file without it reads
// as an interrupted recording.
class ReplayWriter {
public:
    // Creates the file and writes the header and the metadata; throws "Failed to create replay file <path>".
    // A key frame is written every keyFrameInterval frames (at most KEY_FRAME_INTERVAL).
    ReplayWriter(const std::string& path, const ReplayMetadata& metadata,
                 int keyFrameInterval = ReplayCodec::KEY_FRAME_INTERVAL);
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    void writeInitState(const GameInitState& state);
    void writeFrame(const GameState& state);
    // Writes the end record; nothing may be written after it.
    void finish();
    int getFrameCount() const { return frameCount; }
    std::uint64_t getBytesWritten() const { return bytesWritten; }

private:
    // Returns the header written.
    ReplayCodec::FrameChunkRecord writeChunk(std::uint32_t type, const std::vector<std::uint8_t>& raw);
    void writeBytes(const void* data, std::size_t size);

    std::string path;
    std::FILE* file = nullptr;
    GameState previous;
    std::vector<ReplayCodec::FrameChunkRecord> frameChunks;
    bool finished = false;
    int keyFrameInterval;
    int frameCount = 0;
    std::uint64_t bytesWritten = 0;
};

} // namespace krellix
