/*
 * Encodes and decodes the frames of the engine and host exchange. A writer's begin reserves the
 * header with a zero length, the payload is appended, and finish writes in the real length. The
 * reader checks every length, count, index and text against what remains before it consumes any
 * bytes.
 */
#include "robothost/Wire.h"

#include <algorithm>

namespace robothost {

void WireWriter::begin(Message type)
{
    used = 0;
    u32(static_cast<std::uint32_t>(type));
    // Placeholder for the payload length, which finish later writes at byte 4, so finish must
    // follow every write of the frame.
    u32(0);
}

void WireWriter::finish()
{
    if (used - FRAME_HEADER_SIZE > MAX_FRAME_SIZE)
        throw WireError("frame too large");
    const auto length = static_cast<std::uint32_t>(used - FRAME_HEADER_SIZE);
    std::memcpy(buffer.data() + 4, &length, sizeof length);
}

void WireWriter::grow(std::size_t length)
{
    // Grows at least twofold and leaves 4096 bytes to spare past the request, so a run of small
    // writes rarely reallocates.
    buffer.resize(std::max(2 * buffer.size(), used + length + 4096));
}

void WireWriter::text(std::string_view value)
{
    u32(static_cast<std::uint32_t>(value.size()));
    put(value.data(), value.size());
}

void WireWriter::patchU32(std::size_t offset, std::uint32_t value)
{
    std::memcpy(buffer.data() + FRAME_HEADER_SIZE + offset, &value, sizeof value);
}

void WireReader::ints(std::int32_t* out, std::size_t count)
{
    // Divides rather than multiplies, so a huge count cannot overflow count * 4 and slip past the
    // check.
    if (count > remaining() / sizeof(std::int32_t))
        throw WireError("message ends early");
    take(out, count * sizeof(std::int32_t));
}

std::uint32_t WireReader::count(std::size_t itemSize)
{
    const std::uint32_t value = u32();
    if (itemSize > 0 && value > remaining() / itemSize)
        throw WireError("count larger than the message");
    return value;
}

std::uint32_t WireReader::index(std::size_t limit)
{
    const std::uint32_t value = u32();
    if (value >= limit)
        throw WireError("index out of range");
    return value;
}

std::string WireReader::text(std::uint32_t maxLength)
{
    const std::uint32_t length = u32();
    if (length > maxLength)
        throw WireError("text too long");
    if (length > remaining())
        throw WireError("message ends early");
    std::string value(reinterpret_cast<const char*>(data + position), length);
    position += length;
    return value;
}

void WireReader::expectEnd() const
{
    if (position != size)
        throw WireError("unexpected data after the end");
}

} // namespace robothost
