#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix/ReplayMetadata.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace krellix {

class ReplayWriter;

// A battle recorded frame by frame into a replay file as it is played, and
// read back from that file: memory stays bounded however long the battle
// runs. One thread appends while any other reads; a frame can be read as
// soon as append returns. The store remembers where it wrote every frame,
// so reading never scans the growing file: a frame is decoded from the
// nearest key frame, and a small cache keeps the frames decoded last, so
// that stepping either way from the frame shown decodes one frame at most.
class FrameStore {
public:
    // A key frame every 8 frames makes any frame of a 3,000-robot battle
    // readable in a few milliseconds, for about a quarter more disk than
    // the 32 of a replay written by a game run.
    static constexpr int KEY_FRAME_INTERVAL = 8;
    static constexpr std::size_t DEFAULT_CACHE_BYTES = std::size_t{64} << 20;

    // Writes nothing before begin. The file is not removed by the store.
    explicit FrameStore(std::string path, std::size_t cacheBytes = DEFAULT_CACHE_BYTES);
    ~FrameStore();
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // The writer's side, called on one thread at a time. begin creates the
    // file ("Failed to create replay file <path>"); a write that fails
    // throws "Failed to write replay file <path>" and ends the recording:
    // the frames before it stay readable, later appends are refused.
    void begin(const ReplayMetadata& metadata, const GameInitState& init);
    void append(const GameState& frame);
    // Closes the file; everything recorded stays readable.
    void finish();

    // The reader's side, safe on any thread.
    const std::string& getPath() const { return path; }
    bool hasBegun() const { return begun.load(); }
    bool isFinished() const { return finished.load(); }
    int getFrameCount() const { return frameCount.load(); }
    // The length of the file's start that is a complete replay of every frame recorded so far.
    std::uint64_t getCompleteBytes() const { return completeBytes.load(); }
    // Frame index from 0. Throws std::out_of_range outside the recording and
    // "Damaged recording <path>: ..." when the file no longer holds what was written.
    std::shared_ptr<const GameState> readFrame(int index);

    // What the cache holds, and how many frames were decoded since the store was made.
    std::size_t getCachedBytes() const;
    std::size_t getCachedFrameCount() const;
    int getDecodedFrameCount() const;

private:
    struct Chunk {
        std::uint64_t offset;
        std::uint32_t size;
        bool key;
    };
    struct Cached {
        std::shared_ptr<const GameState> frame;
        std::size_t bytes;
        std::uint64_t lastUse;
    };

    std::shared_ptr<const GameState> decode(const Chunk& chunk, const GameState* previous);
    void keep(int index, std::shared_ptr<const GameState> frame);
    void evictAllBut(int index);
    [[noreturn]] void fail(const std::string& what) const;

    const std::string path;
    const std::size_t cacheLimit;

    std::unique_ptr<ReplayWriter> writer;
    std::atomic<bool> begun{false};
    std::atomic<bool> finished{false};
    std::atomic<int> frameCount{0};
    std::atomic<std::uint64_t> completeBytes{0};
    mutable std::mutex indexMutex;
    std::vector<Chunk> chunks;

    mutable std::mutex readMutex;
    std::ifstream in;
    std::map<int, Cached> cache;
    std::size_t cachedBytes = 0;
    std::uint64_t useClock = 0;
    int decodedFrames = 0;
};

} // namespace krellix
