/*
 * Splits a VST3 component state into our own bytes and the client's private tail, and reads the
 * host's bypass switch from that tail without trusting it. splitVst3State walks backwards from the
 * closing identifier through the size field to the zero separator, checking every offset against
 * the blob. readVst3PrivateData then reads the tail forward through a Cursor whose every read is
 * checked against the bytes left, so a malformed tail ends in nullopt instead of a read past the
 * end.
 */
#include "processor/Vst3_State_Trailer.h"

#include <cstdint>
#include <cstring>

namespace corvane
{
namespace
{
constexpr char trailerIdentifier[] = "JUCEPrivateData";
constexpr size_t identifierBytes = sizeof(trailerIdentifier) - 1;
constexpr size_t sizeFieldBytes = 8;

// The loop starts at index 7 and shifts left, so bytes[0] ends lowest: bytes 05 00 00 00 00 00 00
// 00 give 5.
std::uint64_t littleEndian64(const unsigned char* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The tree's own encoding, read forward with every step checked against the bytes left.
class Cursor
{
  public:
    Cursor(const void* data, size_t size) : next(static_cast<const unsigned char*>(data)), left(size) {}

    bool atEnd() const { return left == 0; }

    bool byte(unsigned char& out)
    {
        if (left == 0)
            return false;
        out = *next++;
        --left;
        return true;
    }

    // A zero-terminated string equal to `expected`.
    bool string(const char* expected)
    {
        const auto length = std::strlen(expected) + 1;
        if (left < length || std::memcmp(next, expected, length) != 0)
            return false;
        next += length;
        left -= length;
        return true;
    }

    // OutputStream::writeCompressedInt's form: a byte holding the count of little-endian bytes that follow (at most
    // four) and the sign in its top bit.
    bool compressedInt(std::int64_t& out)
    {
        unsigned char head = 0;
        if (!byte(head))
            return false;
        // The low seven bits give the count and the top bit the sign: head 0x81 then 0x05 gives
        // -5, and head 0x00 gives 0. At most four bytes keeps the magnitude within 32 bits, so
        // negating it cannot overflow.
        const int count = head & 0x7f;
        if (count > 4)
            return false;
        std::int64_t magnitude = 0;
        for (int i = 0; i < count; ++i)
        {
            unsigned char b = 0;
            if (!byte(b))
                return false;
            magnitude |= static_cast<std::int64_t>(b) << (8 * i);
        }
        out = (head & 0x80) != 0 ? -magnitude : magnitude;
        return true;
    }

    bool littleEndian(int count, std::uint64_t& out)
    {
        if (left < static_cast<size_t>(count))
            return false;
        out = 0;
        for (int i = count - 1; i >= 0; --i)
            out = (out << 8) | next[i];
        next += count;
        left -= static_cast<size_t>(count);
        return true;
    }

  private:
    const unsigned char* next;
    size_t left;
};

// var::writeToStream's form for the types a bypass switch can hold.
std::optional<bool> readSwitch(Cursor& cursor)
{
    enum : unsigned char
    {
        markerInt = 1,
        markerTrue = 2,
        markerFalse = 3,
        markerInt64 = 6
    };

    std::int64_t payload = 0;
    unsigned char marker = 0;
    if (!cursor.compressedInt(payload) || !cursor.byte(marker))
        return std::nullopt;

    std::uint64_t value = 0;
    switch (marker)
    {
    case markerTrue:
        // The payload must equal the marker byte plus the data bytes that follow: 1 for a bool, 5
        // for an int, 9 for an int64.
        return payload == 1 ? std::optional<bool>(true) : std::nullopt;
    case markerFalse:
        return payload == 1 ? std::optional<bool>(false) : std::nullopt;
    case markerInt:
        if (payload != 5 || !cursor.littleEndian(4, value))
            return std::nullopt;
        return value != 0;
    case markerInt64:
        if (payload != 9 || !cursor.littleEndian(8, value))
            return std::nullopt;
        return value != 0;
    default:
        return std::nullopt;
    }
}
} // namespace

Vst3_State_Split splitVst3State(const void* data, size_t size)
{
    Vst3_State_Split split;
    split.stateBytes = size;
    if (data == nullptr || size < identifierBytes + sizeFieldBytes)
        return split;

    const auto* bytes = static_cast<const unsigned char*>(data);
    // Without the identifier at the very end, stateBytes stays at size and the whole blob goes to
    // our reader.
    if (std::memcmp(bytes + size - identifierBytes, trailerIdentifier, identifierBytes) != 0)
        return split;

    // Everything in front of the size field: the separator, the tree and our state.
    const size_t front = size - identifierBytes - sizeFieldBytes;
    // Set before the frame is checked, so a frame that fails below still hands our reader every
    // byte in front of the size field.
    split.stateBytes = front;
    const auto treeBytes = littleEndian64(bytes + front);
    // front is tested first so the subtraction cannot wrap, and the size is compared rather than
    // added, so a huge 64-bit value cannot overflow. Example: size 100 gives front 77, and a tree
    // of 40 puts the separator at 29 and the tree at 37 to 77.
    if (front < sizeFieldBytes || treeBytes > front - sizeFieldBytes)
        return split;

    const size_t separator = front - sizeFieldBytes - static_cast<size_t>(treeBytes);
    // The separator must read as int64 zero; otherwise stateBytes stays at front.
    if (littleEndian64(bytes + separator) != 0)
        return split;

    split.stateBytes = separator;
    split.trailerOffset = separator + sizeFieldBytes;
    split.trailerBytes = static_cast<size_t>(treeBytes);
    return split;
}

std::optional<bool> readVst3PrivateData(const void* data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;

    Cursor cursor(data, size);
    std::int64_t properties = 0;
    // The tail's first string is the tree's type, which repeats the identifier; exactly one
    // property, named "Bypass", must follow.
    if (!cursor.string(trailerIdentifier) || !cursor.compressedInt(properties) || properties != 1 ||
        !cursor.string("Bypass"))
        return std::nullopt;

    const auto bypass = readSwitch(cursor);
    if (!bypass.has_value())
        return std::nullopt;

    std::int64_t children = 0;
    // No children and no bytes left over: any trailing byte refuses the whole tail.
    if (!cursor.compressedInt(children) || children != 0 || !cursor.atEnd())
        return std::nullopt;
    return bypass;
}
} // namespace corvane
