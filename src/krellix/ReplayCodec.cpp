/*
 * Turns replay records (metadata, map, initial state, frames and the end record that lists each
 * frame chunk) into bytes and back, and wraps zlib to compress, check and inflate chunks.
 * ByteWriter writes each number as a base-128 varint, zigzagged when signed, and each text as a
 * length and then its bytes. ByteReader reads the same format, either from raw bytes or from a
 * compressed payload that Inflater inflates one block at a time. Frames are coded as differences
 * from the previous frame's robots, bases and forfeits, so decoding must be given the same
 * previous state the encoder used. Every decoder checks counts, ranges and the exact end of its
 * data, and throws std::runtime_error on anything else.
 */
#include "krellix/ReplayCodec.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace krellix {
namespace ReplayCodec {

namespace {

// Appends to bytes only, and the caller takes the vector when done. Each read method of ByteReader
// undoes one write method here, so the two must change together.
class ByteWriter {
public:
    // Seven bits at a time, low bits first, with the top bit set on every byte but the last. For
    // example, 300 becomes 0xAC 0x02. A value below 128 takes one byte and a full 64-bit value
    // takes ten.
    void unsignedNumber(std::uint64_t value)
    {
        while (value >= 0x80) {
            bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }

    // Zigzag coding: 0, -1, 1 and -2 become 0, 1, 2 and 3, so small negative numbers also take one
    // byte. value >> 63 is all ones for a negative value and zero otherwise.
    void signedNumber(std::int64_t value)
    {
        unsignedNumber((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }

    // The length in bytes, then the bytes as they are, with no terminator. An empty text is the
    // single byte 0.
    void text(const std::string& value)
    {
        unsignedNumber(value.size());
        bytes.insert(bytes.end(), value.begin(), value.end());
    }

    std::vector<std::uint8_t> bytes;
};

// Every decoding error ends here, so a caller sees one exception type whatever is wrong with the
// data.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// Inflates a compressed payload a block at a time, never beyond the size it
// claims, so that memory follows the data actually there.
class Inflater {
public:
    explicit Inflater(const CompressedPayload& payload) : rawSize(payload.rawSize)
    {
        // Before any inflating, this rejects a size above MAX_CHUNK_SIZE or one out of proportion
        // to the compressed bytes. With 100 compressed bytes, a rawSize of 105264 or more fails.
        // Both checks throw from the constructor, so the destructor, and with it inflateEnd, runs
        // only for a stream that inflateInit has set up.
        if (payload.rawSize > MAX_CHUNK_SIZE || payload.rawSize / 1032 > payload.bytes.size() + 1)
            fail("implausible chunk size");
        if (inflateInit(&stream) != Z_OK)
            fail("out of memory");
        // zlib does not write through next_in.
        stream.next_in = const_cast<Bytef*>(payload.bytes.data());
        stream.avail_in = static_cast<uInt>(payload.bytes.size());
    }
    ~Inflater() { inflateEnd(&stream); }
    // Deleted because two copies would share the same zlib state and both would free it.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates up to capacity more bytes into out; fewer only at the end of the payload.
    std::size_t inflateInto(std::uint8_t* out, std::size_t capacity)
    {
        // Never asks for more than rawSize in total. A stream longer than its claim therefore
        // stops short here and is caught by expectEnd. Once rawSize bytes are out, the call
        // returns 0.
        const std::size_t room = std::min<std::size_t>(capacity, rawSize - stream.total_out);
        if (room == 0)
            return 0;
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(room);
        // Loops because one inflate call may stop early. It ends when the room is filled or the
        // stream ends, and avail_out is left at what was not written.
        while (stream.avail_out > 0 && !ended) {
            // Z_BUF_ERROR too: the compressed bytes ran out before the payload did.
            const int result = inflate(&stream, Z_NO_FLUSH);
            // ended is recorded because inflateInto makes no further inflate call after
            // Z_STREAM_END. Any result other than Z_OK and Z_STREAM_END means no progress can be
            // made.
            if (result == Z_STREAM_END)
                ended = true;
            else if (result != Z_OK)
                fail("compressed data is damaged");
        }
        // For example, room 65536 with the stream ending after 1000 bytes returns 1000.
        return room - stream.avail_out;
    }

    // The payload must end exactly where rawSize says, with no byte left over.
    void expectEnd()
    {
        if (stream.total_out != rawSize)
            fail("compressed data is damaged");
        // The last data byte can come out before inflate has read the stream's end marker and
        // check value. One more call with one byte of room must then reach Z_STREAM_END without
        // writing that byte, otherwise the stream holds more data than claimed.
        if (!ended) {
            std::uint8_t extra = 0;
            stream.next_out = &extra;
            stream.avail_out = 1;
            if (inflate(&stream, Z_NO_FLUSH) != Z_STREAM_END || stream.avail_out == 0)
                fail("compressed data is damaged");
            ended = true;
        }
        // Bytes after the end of the zlib stream are refused as well, so a payload decodes only
        // from exactly its own bytes.
        if (stream.avail_in != 0)
            fail("data after the compressed stream");
    }

private:
    // Value-initialised, so zlib's allocator fields are null and inflateInit uses its default
    // allocator.
    z_stream stream{};
    std::uint32_t rawSize;
    // Set once inflate returns Z_STREAM_END; after that, inflateInto makes no more inflate calls.
    bool ended = false;
};

// Reads the numbers and texts of a payload, raw in memory or inflated as it
// goes. Counts are checked against the bytes the payload has left; what is
// built from them grows as items are read.
class ByteReader {
public:
    // Reads straight from the vector, which must outlive the reader. For this reader, refill can
    // only report the end of the data.
    explicit ByteReader(const std::vector<std::uint8_t>& bytes)
        : next(bytes.data()), end(bytes.data() + bytes.size()), size(bytes.size())
    {
    }

    // The buffer holds one block at most and starts empty (next == end), so the first read
    // inflates. The payload's bytes are read in place and must outlive the reader. size is the
    // claimed raw size.
    explicit ByteReader(const CompressedPayload& payload)
        : inflater(std::make_unique<Inflater>(payload)), size(payload.rawSize)
    {
        buffer.resize(std::min<std::size_t>(payload.rawSize, BLOCK_SIZE));
        next = end = buffer.data();
    }

    // Undoes ByteWriter::unsignedNumber over at most ten bytes (shifts 0 to 63). If the tenth byte
    // still has its top bit set, the read fails.
    std::uint64_t unsignedNumber()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t byte = nextByte();
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
        fail("number too long");
    }

    std::int64_t signedNumber()
    {
        const std::uint64_t raw = unsignedNumber();
        // Undoes the zigzag: raw 3 gives 1 ^ -1 = -2, and raw 4 gives 2 ^ 0 = 2.
        return static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
    }

    // The difference of two 32-bit values; anything larger would overflow the sum it is added to.
    std::int64_t difference()
    {
        const std::int64_t value = signedNumber();
        // For example, the step from INT32_MIN to INT32_MAX is 4294967295, the largest value
        // allowed.
        if (value < -MAX_DIFFERENCE || value > MAX_DIFFERENCE)
            fail("difference out of range");
        return value;
    }

    // Rejects rather than truncates, so a value that would wrap to another int32 fails.
    std::int32_t int32()
    {
        const std::int64_t value = signedNumber();
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            fail("number out of range");
        return static_cast<std::int32_t>(value);
    }

    std::uint32_t uint32()
    {
        const std::uint64_t value = unsignedNumber();
        if (value > std::numeric_limits<std::uint32_t>::max())
            fail("number out of range");
        return static_cast<std::uint32_t>(value);
    }

    // A count of items that take at least minimumItemSize bytes each, and of
    // which there can be at most maximum; tooMany says why.
    std::size_t count(std::size_t minimumItemSize, std::size_t maximum = std::numeric_limits<std::size_t>::max(),
                      const char* tooMany = "")
    {
        const std::uint64_t value = unsignedNumber();
        // The data check comes first, so a large count can never drive a long loop over bytes that
        // are not there. With 10 bytes left and items of at least 3 bytes, any count above 3
        // fails. minimumItemSize must be at least 1, because it divides.
        if (value > remaining() / minimumItemSize)
            fail("count larger than the data");
        if (value > maximum)
            fail(tooMany);
        return static_cast<std::size_t>(value);
    }

    std::string text()
    {
        // count(1) keeps the length within what the payload claims to have left. The text is
        // appended piece by piece, so it can span several inflated blocks.
        std::size_t length = count(1);
        std::string value;
        while (length > 0) {
            if (next == end)
                refill();
            const std::size_t piece = std::min<std::size_t>(length, static_cast<std::size_t>(end - next));
            value.append(reinterpret_cast<const char*>(next), piece);
            next += piece;
            consumed += piece;
            length -= piece;
        }
        return value;
    }

    // True once every claimed byte has been read. Frames use this to tell whether the optional
    // forfeits section follows.
    bool atEnd() const { return consumed == size; }

    // Both checks are needed. The consumed-against-size check covers raw and compressed data
    // alike; the inflater's check covers a compressed stream that runs longer or carries trailing
    // bytes.
    void expectEnd()
    {
        if (consumed != size)
            fail("unexpected data after the end");
        if (inflater)
            inflater->expectEnd();
    }

private:
    // The largest difference between two int32 values, 2^32 - 1.
    static constexpr std::int64_t MAX_DIFFERENCE = 0xffffffffLL;
    // Inflating 64 KiB at a time bounds the reader's buffer whatever rawSize claims.
    static constexpr std::size_t BLOCK_SIZE = 64 * 1024;

    std::uint8_t nextByte()
    {
        if (next == end)
            refill();
        ++consumed;
        return *next++;
    }

    // Called only when the buffer is used up. A raw reader, or one that has read every claimed
    // byte, has nothing to refill from. An inflater that returns 0 means the stream ended before
    // rawSize.
    void refill()
    {
        if (consumed == size || !inflater)
            fail("unexpected end of data");
        const std::size_t produced = inflater->inflateInto(buffer.data(), buffer.size());
        if (produced == 0)
            fail("compressed data is damaged");
        next = buffer.data();
        end = next + produced;
    }

    // What the payload has left, by its own account.
    std::size_t remaining() const { return size - consumed; }

    std::unique_ptr<Inflater> inflater;
    std::vector<std::uint8_t> buffer;
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
    // The raw byte count, or rawSize as claimed for a compressed payload. consumed counts the
    // bytes handed out across all refills.
    std::size_t size = 0;
    std::size_t consumed = 0;
};

// These field counts fix the wire layout: a robot's fields take mask bits 0 to 15 and a base's
// take bits 0 to 8, all below NEW_OBJECT at bit 16.
constexpr int ROBOT_FIELD_COUNT = 16;
constexpr int BASE_FIELD_COUNT = 9;
// Set in a mask when the object was not in the previous frame: its fields are deltas from zero.
constexpr std::uint64_t NEW_OBJECT = 1u << 16;
// What a robot's program reported, after its fields: the work used as a
// difference (from -1 for a new robot) and the debug text whole (from empty).
// Version 1 never sets them, so its robots read as having reported nothing.
constexpr std::uint64_t WORK_USED_CHANGED = 1u << 17;
constexpr std::uint64_t DEBUG_TEXT_CHANGED = 1u << 18;
// The robot flags bit next to moving 1, shooting 2 and transmitting 4; it is set when the robot's
// program went over its budget.
constexpr std::int32_t FLAG_BUDGET_EXCEEDED = 8;

using RobotFields = std::array<std::int32_t, ROBOT_FIELD_COUNT>;
using BaseFields = std::array<std::int32_t, BASE_FIELD_COUNT>;

// Fields 0 to 7 are shared by robots and bases. Their order is the order on the wire, so
// reordering them changes the format.
template <std::size_t N> void putActiveFields(const ActiveGameObjectState& state, std::array<std::int32_t, N>& f)
{
    f[0] = state.teamId;
    f[1] = state.hitpoints;
    f[2] = state.damage;
    f[3] = state.cooldown;
    f[4] = state.coord.getX();
    f[5] = state.coord.getY();
    f[6] = state.maxHitpoints;
    f[7] = state.maxCooldown;
}

template <std::size_t N> void takeActiveFields(const std::array<std::int32_t, N>& f, ActiveGameObjectState& state)
{
    state.teamId = f[0];
    state.hitpoints = f[1];
    state.damage = f[2];
    state.cooldown = f[3];
    state.coord = Coord(f[4], f[5]);
    state.maxHitpoints = f[6];
    state.maxCooldown = f[7];
}

RobotFields fieldsOf(const RobotState& state)
{
    RobotFields f{};
    putActiveFields(state, f);
    // Packs four booleans into one field, so a change in any of them costs a single field
    // difference.
    f[8] = (state.moving ? 1 : 0) | (state.shooting ? 2 : 0) | (state.transmitting ? 4 : 0) |
           (state.budgetExceeded ? FLAG_BUDGET_EXCEEDED : 0);
    f[9] = state.shootCoord.getX();
    f[10] = state.shootCoord.getY();
    f[11] = state.moveCoord.getX();
    f[12] = state.moveCoord.getY();
    f[13] = state.viewDistance;
    f[14] = state.shootDistance;
    f[15] = state.transmitDistance;
    return f;
}

BaseFields fieldsOf(const BaseState& state)
{
    BaseFields f{};
    putActiveFields(state, f);
    f[8] = state.attackTeamId;
    return f;
}

void stateFrom(const RobotFields& f, RobotState& state)
{
    takeActiveFields(f, state);
    // Any bit other than 1, 2, 4 and 8 fails; for example, a flags field of 16.
    if (f[8] & ~(7 | FLAG_BUDGET_EXCEEDED))
        fail("invalid robot flags");
    state.moving = f[8] & 1;
    state.shooting = f[8] & 2;
    state.transmitting = f[8] & 4;
    state.budgetExceeded = f[8] & FLAG_BUDGET_EXCEEDED;
    state.shootCoord = Coord(f[9], f[10]);
    state.moveCoord = Coord(f[11], f[12]);
    state.viewDistance = f[13];
    state.shootDistance = f[14];
    state.transmitDistance = f[15];
}

void stateFrom(const BaseFields& f, BaseState& state)
{
    takeActiveFields(f, state);
    state.attackTeamId = f[8];
}

// Chosen by pointer type in decodeObjects to tell which mask bits beyond the fields a kind may
// carry. Bases carry none.
constexpr std::uint64_t extraBits(const RobotState*)
{
    return WORK_USED_CHANGED | DEBUG_TEXT_CHANGED;
}

constexpr std::uint64_t extraBits(const BaseState*)
{
    return 0;
}

// Compares with the same robot in the previous frame, or, for a new robot, with -1 and an empty
// text, which is what decodeExtras assumes for a robot without a previous state.
std::uint64_t changedExtras(const RobotState& state, const RobotState* before)
{
    std::uint64_t mask = 0;
    if (state.workUsed != (before ? before->workUsed : -1))
        mask |= WORK_USED_CHANGED;
    if (before ? state.debugText != before->debugText : !state.debugText.empty())
        mask |= DEBUG_TEXT_CHANGED;
    return mask;
}

std::uint64_t changedExtras(const BaseState&, const BaseState*)
{
    return 0;
}

void encodeExtras(ByteWriter& out, const RobotState& state, const RobotState* before, std::uint64_t mask)
{
    if (mask & WORK_USED_CHANGED)
        out.signedNumber(static_cast<std::int64_t>(state.workUsed) - (before ? before->workUsed : -1));
    if (mask & DEBUG_TEXT_CHANGED)
        out.text(state.debugText);
}

void encodeExtras(ByteWriter&, const BaseState&, const BaseState*, std::uint64_t) {}

void decodeExtras(ByteReader& in, RobotState& state, const RobotState* before, std::uint64_t mask)
{
    // Starts from the previous value, so an unset bit means unchanged. The sum is checked because
    // difference allows up to 2^32 - 1.
    state.workUsed = before ? before->workUsed : -1;
    if (mask & WORK_USED_CHANGED) {
        const std::int64_t value = static_cast<std::int64_t>(state.workUsed) + in.difference();
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            fail("work used out of range");
        state.workUsed = static_cast<std::int32_t>(value);
    }
    // An unchanged text is carried over from the previous frame; for a new robot it stays as
    // constructed.
    if (mask & DEBUG_TEXT_CHANGED)
        state.debugText = in.text();
    else if (before)
        state.debugText = before->debugText;
}

void decodeExtras(ByteReader&, BaseState&, const BaseState*, std::uint64_t) {}

// Each object: its id as a delta from the previous object's, a mask of the
// fields that differ from the same object in the previous frame, then the
// differences and a robot's changed report. Unchanged objects cost two bytes
// before compression.
template <typename State>
void encodeObjects(ByteWriter& out, const std::vector<State>& objects, const std::vector<State>* previous)
{
    // Previous objects are looked up by id, so each object finds its baseline wherever it sits in
    // the list.
    std::unordered_map<std::int32_t, const State*> before;
    if (previous)
        for (const State& state : *previous)
            before.emplace(state.id, &state);

    out.unsignedNumber(objects.size());
    // Starting from -1, the first id is written as id + 1; for example, ids 3 and 5 write 4 and 2.
    // Ids must ascend strictly, because decodeObjects rejects any step of zero or less.
    std::int64_t lastId = -1;
    for (const State& state : objects) {
        out.signedNumber(static_cast<std::int64_t>(state.id) - lastId);
        lastId = state.id;
        const auto fields = fieldsOf(state);
        auto baseline = decltype(fields){};
        // A new object keeps the NEW_OBJECT bit and is compared against all zeros, so only its
        // non-zero fields are written.
        std::uint64_t mask = NEW_OBJECT;
        const State* earlier = nullptr;
        auto found = before.find(state.id);
        if (found != before.end()) {
            earlier = found->second;
            baseline = fieldsOf(*earlier);
            mask = 0;
        }
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i] != baseline[i])
                mask |= 1u << i;
        mask |= changedExtras(state, earlier);
        out.unsignedNumber(mask);
        // The differences follow the mask in field order and are computed in 64 bits, so a change
        // from INT32_MIN to INT32_MAX does not overflow.
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (mask & (1u << i))
                out.signedNumber(static_cast<std::int64_t>(fields[i]) - baseline[i]);
        // The extras come after the field differences and before the next object's id step, which
        // is where decodeExtras reads them.
        encodeExtras(out, state, earlier, mask);
    }
}

// Ids ascend strictly, so an object of the previous frame can be named only
// once and the list stays within the data and within maxObjects.
template <typename State>
std::vector<State> decodeObjects(ByteReader& in, const std::vector<State>* previous, std::size_t maxObjects)
{
    std::unordered_map<std::int32_t, const State*> before;
    if (previous)
        for (const State& state : *previous)
            before.emplace(state.id, &state);

    // Each object takes at least two bytes: its id step and its mask.
    const std::size_t count = in.count(2, maxObjects, "more objects than a map has cells");
    std::vector<State> objects;
    std::int64_t lastId = -1;
    for (std::size_t n = 0; n < count; ++n) {
        // A zero or negative step would repeat or go back. With every step positive, each id, and
        // so each previous object, occurs at most once.
        const std::int64_t step = in.difference();
        if (step <= 0)
            fail("object ids out of order");
        const std::int64_t id = lastId + step;
        if (id > std::numeric_limits<std::int32_t>::max())
            fail("object id out of range");
        lastId = id;
        State& state = objects.emplace_back();
        state.id = static_cast<std::int32_t>(id);

        // Only the array type of fieldsOf matters here; the values are zeroed for a new object.
        auto fields = fieldsOf(state);
        fields.fill(0);
        const std::uint64_t mask = in.unsignedNumber();
        // The allowed bits are NEW_OBJECT, the kind's extra bits and one bit per field. For a
        // base, a mask with bit 9 or bit 17 set fails.
        if (mask & ~(NEW_OBJECT | extraBits(&state) | ((1u << fields.size()) - 1)))
            fail("invalid field mask");
        const State* earlier = nullptr;
        // Without NEW_OBJECT, the object must be in the previous frame and starts from its fields.
        // With NEW_OBJECT, the fields start at zero even if the id was there before.
        if (!(mask & NEW_OBJECT)) {
            auto found = before.find(state.id);
            if (found == before.end())
                fail("change of an object that was not there");
            earlier = found->second;
            fields = fieldsOf(*earlier);
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!(mask & (1u << i)))
                continue;
            // Each set bit reads one difference, which difference() bounds; the sum is then
            // checked so that the field stays an int32.
            const std::int64_t value = static_cast<std::int64_t>(fields[i]) + in.difference();
            if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
                fail("field out of range");
            fields[i] = static_cast<std::int32_t>(value);
        }
        // For robots, stateFrom also checks the flags field. The extras are read last, in the
        // order encodeObjects wrote them.
        stateFrom(fields, state);
        decodeExtras(in, state, earlier, mask);
    }
    return objects;
}

// The forfeits section (version 3) follows the bases only when the list
// differs from the previous frame's (a key frame: when it is not empty): how
// many of the previous frame's forfeits stay, then the ones added.
void encodeForfeits(ByteWriter& out, const std::vector<TeamForfeit>& forfeits, const GameState* previous)
{
    // Without a previous frame the list is compared with an empty one, so a first frame writes the
    // section only when it has forfeits.
    static const std::vector<TeamForfeit> none;
    const std::vector<TeamForfeit>& before = previous ? previous->forfeits : none;
    // Writing nothing relies on forfeits being the frame's last section, because decodeForfeits
    // reads the absence as no data left.
    if (forfeits == before)
        return;
    // kept is the length of the common prefix. For example, a previous list [A, B] and a current
    // list [A, C] write kept 1, then 1 added, then C.
    std::size_t kept = 0;
    while (kept < before.size() && kept < forfeits.size() && forfeits[kept] == before[kept])
        ++kept;
    out.unsignedNumber(kept);
    // A list that changed from its start writes kept 0 and then every forfeit. A list that only
    // got shorter writes its kept count with 0 added.
    out.unsignedNumber(forfeits.size() - kept);
    for (std::size_t i = kept; i < forfeits.size(); ++i) {
        const TeamForfeit& forfeit = forfeits[i];
        out.signedNumber(forfeit.teamId);
        out.text(forfeit.teamName);
        out.text(forfeit.program);
        out.signedNumber(forfeit.turn);
        out.text(forfeit.cause);
    }
}

std::vector<TeamForfeit> decodeForfeits(ByteReader& in, const GameState* previous)
{
    // An absent section means unchanged, so the previous list is the starting point.
    std::vector<TeamForfeit> forfeits = previous ? previous->forfeits : std::vector<TeamForfeit>();
    if (in.atEnd())
        return forfeits;
    const std::uint64_t kept = in.unsignedNumber();
    if (kept > forfeits.size())
        fail("forfeits kept that were not there");
    // Drops the forfeits after the kept ones before the added ones are appended.
    forfeits.resize(static_cast<std::size_t>(kept));
    // Each forfeit takes at least five bytes: three empty texts and two numbers.
    const std::size_t added = in.count(5);
    for (std::size_t i = 0; i < added; ++i) {
        TeamForfeit forfeit;
        forfeit.teamId = in.int32();
        forfeit.teamName = in.text();
        forfeit.program = in.text();
        forfeit.turn = in.int32();
        forfeit.cause = in.text();
        forfeits.push_back(std::move(forfeit));
    }
    return forfeits;
}

// Reads the fields in the order encodeMetadata writes them; expectEnd makes any trailing bytes an
// error.
ReplayMetadata readMetadata(ByteReader& in)
{
    ReplayMetadata metadata;
    metadata.gameFile = in.text();
    metadata.seed = in.uint32();
    metadata.date = in.text();
    metadata.krellixVersion = in.text();
    // Each team takes at least three bytes: an id and two texts.
    const std::size_t teams = in.count(3);
    for (std::size_t n = 0; n < teams; ++n) {
        ReplayTeam& team = metadata.teams.emplace_back();
        team.id = in.int32();
        team.name = in.text();
        team.program = in.text();
    }
    in.expectEnd();
    return metadata;
}

ReplayMap readMap(ByteReader& in)
{
    ReplayMap map;
    map.file = in.text();
    map.title = in.text();
    map.author = in.text();
    map.drawing = in.text();
    in.expectEnd();
    return map;
}

GameInitState readInitState(ByteReader& in)
{
    GameInitState state;
    // Each cell takes at least two bytes, one difference per coordinate.
    const std::size_t cells = in.count(2, MAX_CELLS, "more cells than any map has");
    // The sums are kept in 64 bits and checked at each step, so a difference cannot wrap a
    // coordinate. Because they start at zero, the first cell is read as absolute.
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::size_t n = 0; n < cells; ++n) {
        x += in.difference();
        y += in.difference();
        if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max() ||
            y < std::numeric_limits<std::int32_t>::min() || y > std::numeric_limits<std::int32_t>::max())
            fail("cell out of range");
        state.cells.emplace_back(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
    // Each team is an id and a text, so at least two bytes.
    const std::size_t teams = in.count(2);
    for (std::size_t n = 0; n < teams; ++n) {
        TeamInfo& team = state.teams.emplace_back();
        team.id = in.int32();
        team.name = in.text();
    }
    in.expectEnd();
    return state;
}

GameState readFrame(ByteReader& in, const GameState* previous)
{
    GameState state;
    // Reads the iteration, robots, bases and then the optional forfeits section, in the order
    // encodeFrame writes them.
    state.iteration = in.int32();
    state.robots = decodeObjects<RobotState>(in, previous ? &previous->robots : nullptr, MAX_CELLS);
    // Robots and bases together stay within MAX_CELLS. robots.size() is already at most MAX_CELLS,
    // so the subtraction does not wrap.
    state.bases = decodeObjects<BaseState>(in, previous ? &previous->bases : nullptr, MAX_CELLS - state.robots.size());
    state.forfeits = decodeForfeits(in, previous);
    in.expectEnd();
    return state;
}

std::vector<FrameChunkRecord> readEndRecord(ByteReader& in, std::size_t maxFrames)
{
    // Each record takes at least four bytes: a kind and three numbers.
    const std::size_t count = in.count(4, maxFrames, "more frames than the file holds");
    std::vector<FrameChunkRecord> frames;
    for (std::size_t n = 0; n < count; ++n) {
        FrameChunkRecord& frame = frames.emplace_back();
        const std::uint64_t kind = in.unsignedNumber();
        // 0 marks a key frame and 1 any other frame; every other kind fails.
        if (kind > 1)
            fail("invalid frame kind");
        frame.keyFrame = kind == 0;
        frame.compressedSize = in.uint32();
        frame.rawSize = in.uint32();
        frame.checksum = in.uint32();
    }
    in.expectEnd();
    return frames;
}

} // namespace

// The seed is written unsigned and team ids signed. readMetadata reads them back with uint32 and
// int32, which reject values out of range.
std::vector<std::uint8_t> encodeMetadata(const ReplayMetadata& metadata)
{
    ByteWriter out;
    out.text(metadata.gameFile);
    out.unsignedNumber(metadata.seed);
    out.text(metadata.date);
    out.text(metadata.krellixVersion);
    out.unsignedNumber(metadata.teams.size());
    for (const ReplayTeam& team : metadata.teams) {
        out.signedNumber(team.id);
        out.text(team.name);
        out.text(team.program);
    }
    return out.bytes;
}

// The raw and compressed overloads share readMetadata, so both decode alike; the same pairing
// holds for the map, initial state, frame and end record.
ReplayMetadata decodeMetadata(const std::vector<std::uint8_t>& bytes)
{
    ByteReader in(bytes);
    return readMetadata(in);
}

ReplayMetadata decodeMetadata(const CompressedPayload& payload)
{
    ByteReader in(payload);
    return readMetadata(in);
}

std::vector<std::uint8_t> encodeMap(const ReplayMap& map)
{
    ByteWriter out;
    out.text(map.file);
    out.text(map.title);
    out.text(map.author);
    out.text(map.drawing);
    return out.bytes;
}

ReplayMap decodeMap(const std::vector<std::uint8_t>& bytes)
{
    ByteReader in(bytes);
    return readMap(in);
}

ReplayMap decodeMap(const CompressedPayload& payload)
{
    ByteReader in(payload);
    return readMap(in);
}

std::vector<std::uint8_t> encodeInitState(const GameInitState& state)
{
    ByteWriter out;
    out.unsignedNumber(state.cells.size());
    // Cells are written as differences from the previous cell, the first from a default Coord.
    // Decoding starts from (0, 0), so the two must agree.
    Coord last;
    for (const Coord& cell : state.cells) {
        out.signedNumber(static_cast<std::int64_t>(cell.getX()) - last.getX());
        out.signedNumber(static_cast<std::int64_t>(cell.getY()) - last.getY());
        last = cell;
    }
    out.unsignedNumber(state.teams.size());
    for (const TeamInfo& team : state.teams) {
        out.signedNumber(team.id);
        out.text(team.name);
    }
    return out.bytes;
}

GameInitState decodeInitState(const std::vector<std::uint8_t>& bytes)
{
    ByteReader in(bytes);
    return readInitState(in);
}

GameInitState decodeInitState(const CompressedPayload& payload)
{
    ByteReader in(payload);
    return readInitState(in);
}

// With previous null, every object is new and the forfeits are written only if there are any.
// decodeFrame must then be given null too, and otherwise the same previous state.
std::vector<std::uint8_t> encodeFrame(const GameState& state, const GameState* previous)
{
    ByteWriter out;
    out.signedNumber(state.iteration);
    encodeObjects(out, state.robots, previous ? &previous->robots : nullptr);
    encodeObjects(out, state.bases, previous ? &previous->bases : nullptr);
    encodeForfeits(out, state.forfeits, previous);
    return out.bytes;
}

GameState decodeFrame(const std::vector<std::uint8_t>& bytes, const GameState* previous)
{
    ByteReader in(bytes);
    return readFrame(in, previous);
}

GameState decodeFrame(const CompressedPayload& payload, const GameState* previous)
{
    ByteReader in(payload);
    return readFrame(in, previous);
}

std::vector<std::uint8_t> encodeEndRecord(const std::vector<FrameChunkRecord>& frames)
{
    ByteWriter out;
    out.unsignedNumber(frames.size());
    for (const FrameChunkRecord& frame : frames) {
        // keyFrame is written as 0 for true and 1 for false.
        out.unsignedNumber(frame.keyFrame ? 0 : 1);
        out.unsignedNumber(frame.compressedSize);
        out.unsignedNumber(frame.rawSize);
        out.unsignedNumber(frame.checksum);
    }
    return out.bytes;
}

std::vector<FrameChunkRecord> decodeEndRecord(const std::vector<std::uint8_t>& bytes, std::size_t maxFrames)
{
    ByteReader in(bytes);
    return readEndRecord(in, maxFrames);
}

std::vector<FrameChunkRecord> decodeEndRecord(const CompressedPayload& payload, std::size_t maxFrames)
{
    ByteReader in(payload);
    return readEndRecord(in, maxFrames);
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& raw)
{
    // compressBound gives the largest output compress2 can need, so the buffer is always big
    // enough; it is then shrunk to the actual size.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> compressed(size);
    // Level 6, zlib's usual balance of speed against size.
    if (compress2(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw std::runtime_error("compression failed");
    compressed.resize(size);
    return compressed;
}

std::vector<std::uint8_t> decompress(const std::vector<std::uint8_t>& compressed, std::uint32_t rawSize)
{
    Inflater inflater(CompressedPayload{compressed, rawSize});
    std::vector<std::uint8_t> raw;
    // Grown as the data inflates: a size claimed but not there costs nothing.
    std::size_t produced = 0;
    while (produced < rawSize) {
        // Doubles from 64 KiB and is capped at rawSize: for a rawSize of 200000 the sizes go
        // 65536, 131072, 200000.
        raw.resize(std::min<std::size_t>(rawSize, std::max<std::size_t>(64 * 1024, 2 * raw.size())));
        const std::size_t more = inflater.inflateInto(raw.data() + produced, raw.size() - produced);
        // Zero bytes while still short of rawSize means the stream ended early.
        if (more == 0)
            fail("compressed data is damaged");
        produced += more;
    }
    // With a rawSize of 0 nothing is inflated before this point, and expectEnd alone decides.
    inflater.expectEnd();
    return raw;
}

// Tells a payload that was cut short from one that is whole or damaged. It returns true when the
// present bytes inflate without error and without passing rawSize, but the stream has not ended. A
// whole or damaged stream returns false, and so does a failed inflateInit.
bool isCutPayload(const std::vector<std::uint8_t>& present, std::uint32_t rawSize)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(present.data());
    stream.avail_in = static_cast<uInt>(present.size());
    // Output goes to a scratch buffer and is thrown away; only the counts matter.
    std::uint8_t scratch[16 * 1024];
    bool cut = true;
    for (;;) {
        stream.next_out = scratch;
        stream.avail_out = sizeof scratch;
        const int result = inflate(&stream, Z_NO_FLUSH);
        // Z_STREAM_END included: the payload was whole.
        if ((result != Z_OK && result != Z_BUF_ERROR) || stream.total_out > rawSize) {
            cut = false;
            break;
        }
        // Z_BUF_ERROR means no progress can be made with the input left. Input used up while
        // output room is still free means inflate is waiting for bytes that are not there.
        if (result == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out > 0))
            break;
    }
    // Every path that got past inflateInit reaches this point.
    inflateEnd(&stream);
    return cut;
}

std::uint32_t checksum(const std::vector<std::uint8_t>& bytes)
{
    // CRC-32 of the bytes, started from zlib's initial value.
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

} // namespace ReplayCodec
} // namespace krellix
