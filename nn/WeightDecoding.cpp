#include "nn/WeightDecoding.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
static_assert (std::endian::native == std::endian::little, "weight texts hold little-endian floats");

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, -1 for every byte outside it.
std::array<std::int32_t, 256> makeLookupTable()
{
    std::array<std::int32_t, 256> table;
    table.fill (-1);
    for (std::int32_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char> (base64Alphabet[i])] = i;
    return table;
}
} // namespace

void decodeBase64Floats (const std::string& text, std::vector<float>& values)
{
    const auto table = makeLookupTable();
    const auto* in = reinterpret_cast<const unsigned char*> (text.data());
    const std::size_t length = text.size();

    // Four characters carry three bytes; the buffer is sized for the whole
    // text and only its first byteCount bytes are ever read.
    const std::size_t capacity = length / 4 * 3 + 3;
    auto bytes = std::make_unique_for_overwrite<unsigned char[]> (capacity);
    std::size_t byteCount = 0;
    std::size_t pos = 0;

    // Fast path: whole groups of four alphabet characters -> three bytes.
    for (; pos + 4 <= length; pos += 4)
    {
        const std::int32_t a = table[in[pos]];
        const std::int32_t b = table[in[pos + 1]];
        const std::int32_t c = table[in[pos + 2]];
        const std::int32_t d = table[in[pos + 3]];
        if ((a | b | c | d) < 0)
            break;

        // 24 bits = a:6 b:6 c:6 d:6, most significant first
        const std::uint32_t group = (static_cast<std::uint32_t> (a) << 18) | (static_cast<std::uint32_t> (b) << 12)
                                    | (static_cast<std::uint32_t> (c) << 6) | static_cast<std::uint32_t> (d);
        bytes[byteCount] = static_cast<unsigned char> (group >> 16);
        bytes[byteCount + 1] = static_cast<unsigned char> (group >> 8);
        bytes[byteCount + 2] = static_cast<unsigned char> (group);
        byteCount += 3;
    }

    // Tail (and the group holding a fill or stray character): one character
    // at a time. Every group above ended on a byte boundary, so the bit
    // accumulator starts empty here.
    std::uint32_t accumulator = 0;
    int bitCount = -8;
    for (; pos < length; ++pos)
    {
        const std::int32_t value = table[in[pos]];
        if (value < 0)
            break;
        accumulator = (accumulator << 6) + static_cast<std::uint32_t> (value);
        bitCount += 6;
        if (bitCount >= 0)
        {
            bytes[byteCount++] = static_cast<unsigned char> ((accumulator >> bitCount) & 0xFFu);
            bitCount -= 8;
        }
    }

    const std::size_t floatCount = byteCount / 4;
    const std::size_t oldSize = values.size();
    values.resize (oldSize + floatCount);
    // The texts were written least significant byte first, the target's own
    // byte order (checked above), so the bytes are the floats.
    if (floatCount > 0)
        std::memcpy (values.data() + oldSize, bytes.get(), floatCount * 4);
}
