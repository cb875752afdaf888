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
    int getFrameCount() const { return frameCount; }
    std::uint64_t getBytesWritten() const { return bytesWritten; }

private:
    void writeChunk(std::uint32_t type, const std::vector<std::uint8_t>& raw);
    void writeBytes(const void* data, std::size_t size);

    std::string path;
    std::FILE* file = nullptr;
    GameState previous;
    int keyFrameInterval;
    int frameCount = 0;
    std::uint64_t bytesWritten = 0;
};

} // namespace krellix
