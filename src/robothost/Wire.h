#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The exchange between the engine and a robot host process, over one
// stream socket. Every message is a frame: an 8-byte header (type, payload
// length, both unsigned 32-bit) and the payload, a sequence of 32-bit
// integers in the machine's byte order and of texts (a 32-bit length, then
// the bytes). The host runs a stranger's library, so the engine reads its
// frames as it would a damaged file: every type, length, count and value is
// checked before use.
//
// Engine to host:
//   Start  protocol version, memory limit (MiB), CPU limit (s), library
//          path, entry name. Answered by Ready or LoadFailed.
//   Map    the map's cells as runs: count, then per run its row, first
//          column and number of cells. Sent once, before the first Turn.
//   Turn   one turn's calls of a team's robots (see SandboxedTeam.cpp and
//          host/BoardCopy.cpp). Answered by TurnDone or Failed.
//   TrialSource  a checked script and its includes (ScriptSource::serialize),
//          the whole standard input of krellix-robothost --trial-compile,
//          which answers one byte on standard output when it has compiled it.
// Host to engine:
//   Ready, LoadFailed (kind, loader's text), TurnDone (per robot: flags,
//   move and shoot targets, changed buffers, debug text), Failed (kind,
//   robot id, text), Breach (system call number, while loading or not):
//   the library made a system call the sandbox forbids.
namespace robothost {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the frames are little-endian");

constexpr std::uint32_t PROTOCOL_VERSION = 1;
// The host's end of the channel; 0 reads /dev/null, 1 and 2 go to the engine.
constexpr int CHANNEL_FD = 3;
constexpr std::size_t FRAME_HEADER_SIZE = 8;
// No frame of either side is larger (a request for a few thousand robots with
// large buffers stays far below); the engine bounds replies much tighter.
constexpr std::uint32_t MAX_FRAME_SIZE = 256u * 1024u * 1024u;
// Texts the host sends: a loader's or an exception's message.
constexpr std::uint32_t MAX_REPORT_TEXT = 4096;
constexpr std::uint32_t MAX_PATH_TEXT = 4096;

enum class Message : std::uint32_t {
    Start = 1,
    Map = 2,
    Turn = 3,
    TrialSource = 4,
    Ready = 16,
    LoadFailed = 17,
    TurnDone = 18,
    Failed = 19,
    Breach = 20,
};

enum class LoadFailure : std::uint32_t { Library = 1, Entry = 2 };
enum class CallFailure : std::uint32_t { Exception = 1, OutOfMemory = 2, BadRequest = 3 };

// Per robot in TurnDone.
constexpr std::uint32_t RESULT_MOVING = 1;
constexpr std::uint32_t RESULT_SHOOTING = 2;
constexpr std::uint32_t RESULT_TRANSMITTING = 4;
constexpr std::uint32_t RESULT_MEMORY = 8;
constexpr std::uint32_t RESULT_MESSAGE = 16;
constexpr std::uint32_t RESULT_FLAGS = 31;
// Per robot in Turn: its memory and outgoing message follow (the host has not seen the robot yet).
constexpr std::uint32_t REQUEST_BUFFERS = 1;

class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds frames in a buffer that is reused from frame to frame.
class WireWriter {
public:
    void begin(Message type);
    // Fills in the payload length; the frame is then data() and size().
    void finish();

    void u32(std::uint32_t value) { put(&value, sizeof value); }
    void i32(std::int32_t value) { put(&value, sizeof value); }
    void ints(const std::int32_t* values, std::size_t count) { put(values, count * sizeof(std::int32_t)); }
    void text(std::string_view value);
    // Overwrites a u32 written earlier at the given payload offset.
    void patchU32(std::size_t offset, std::uint32_t value);
    std::size_t payloadSize() const { return used - FRAME_HEADER_SIZE; }

    const std::uint8_t* data() const { return buffer.data(); }
    std::size_t size() const { return used; }

private:
    // The buffer only grows, and never fills what is written over anyway.
    void put(const void* bytes, std::size_t length)
    {
        // An empty buffer's data may be null, which memcpy must never see.
        if (length == 0)
            return;
        if (buffer.size() - used < length)
            grow(length);
        std::memcpy(buffer.data() + used, bytes, length);
        used += length;
    }
    void grow(std::size_t length);

    std::vector<std::uint8_t> buffer;
    std::size_t used = 0;
};

// Reads a payload; anything short, long or out of range throws WireError.
class WireReader {
public:
    WireReader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    std::uint32_t u32()
    {
        std::uint32_t value;
        take(&value, sizeof value);
        return value;
    }
    std::int32_t i32()
    {
        std::int32_t value;
        take(&value, sizeof value);
        return value;
    }
    void ints(std::int32_t* out, std::size_t count);
    // A count of items of at least itemSize bytes each, no more than what is left.
    std::uint32_t count(std::size_t itemSize);
    // An index below limit.
    std::uint32_t index(std::size_t limit);
    std::string text(std::uint32_t maxLength);
    void expectEnd() const;
    std::size_t remaining() const { return size - position; }

private:
    void take(void* out, std::size_t length)
    {
        if (remaining() < length)
            throw WireError("message ends early");
        if (length == 0)
            return;
        std::memcpy(out, data + position, length);
        position += length;
    }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

} // namespace robothost
