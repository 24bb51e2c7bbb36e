/*
 * Checks decodeBase64Floats, which decodes base64 text into 32-bit floats appended to a vector.
 * Local helpers encode floats as padded base64 and restate the decoding rule one character at a
 * time. The decoder is compared with listed cases, with a long round trip, and with that rule on
 * random texts cut by characters outside the alphabet. Results are compared as bit patterns.
 */
#include "nn/WeightDecoding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each 3 bytes form a 24-bit group and 4 characters; a last group of n bytes is zero-filled and
// emits n + 1 characters, then '=' for the rest, so 1 byte gives 2 characters and '=='.
std::string encodeBase64 (const std::vector<unsigned char>& bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const std::size_t n = std::min<std::size_t> (3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? bytes[i + k] : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

std::string encodeFloats (const std::vector<float>& values)
{
    std::vector<unsigned char> bytes (values.size() * 4);
    std::memcpy (bytes.data(), values.data(), bytes.size());
    return encodeBase64 (bytes);
}

// The decoding rule written out one character at a time, to check the
// decoder's grouped fast path against.
std::vector<float> decodeOneByOne (const std::string& text)
{
    std::vector<unsigned char> bytes;
    std::uint32_t accumulator = 0;
    // Starting at -8 makes a byte come out once 8 bits are in: two characters bring bits to 4 and
    // yield accumulator bits 4 to 11. Only bits below 12 are ever read, so the accumulator
    // wrapping does no harm.
    int bits = -8;
    for (unsigned char c : text)
    {
        // strchr would match the string's terminating NUL, so a zero byte counts as outside the
        // alphabet; any character not found, '=' included, ends decoding.
        const char* found = c == 0 ? nullptr : std::strchr (alphabet, c);
        if (found == nullptr)
            break;
        accumulator = accumulator * 64 + static_cast<std::uint32_t> (found - alphabet);
        bits += 6;
        if (bits >= 0)
        {
            bytes.push_back (static_cast<unsigned char> ((accumulator >> bits) & 0xFF));
            bits -= 8;
        }
    }
    // Only whole floats are kept: 6 bytes give one value, the last 2 are dropped.
    std::vector<float> values (bytes.size() / 4);
    if (! values.empty())
        std::memcpy (values.data(), bytes.data(), values.size() * 4);
    return values;
}

// Bit patterns tell -0.0 from +0.0, which float equality does not.
std::vector<std::uint32_t> bitsOf (const std::vector<float>& values)
{
    std::vector<std::uint32_t> bits;
    for (float v : values)
        bits.push_back (std::bit_cast<std::uint32_t> (v));
    return bits;
}
} // namespace

TEST (WeightDecoding, DecodesTheListedTexts)
{
    struct Row
    {
        const char* label;
        std::string text;
        std::vector<float> expected;
    };
    const std::vector<Row> rows = {
        { "empty text", "", {} },
        { "six A and two fills give one +0", "AAAAAA==", { 0.0f } },
        { "eleven A and one fill give two +0", "AAAAAAAAAAA=", { 0.0f, 0.0f } },
        { "bytes 00 00 80 3F give 1.0", "AACAPw==", { 1.0f } },
        { "two floats, no fill needed", "AACAPwAAgD8=", { 1.0f, 1.0f } },
        { "fill omitted", "AACAPw", { 1.0f } },
        { "first character outside the alphabet", "=AACAPw==", {} },
        { "stops at the first fill", "AACAPw==AACAPw==", { 1.0f } },
        { "stops at a line break", "AACAPw\nAACAgD8=", { 1.0f } },
        { "stops at a space", "AACAPw AACAgD8=", { 1.0f } },
        { "stops at a byte above 127", "AACAPw\xC3\xA9QUFB", { 1.0f } },
        { "two surplus bytes are dropped", "AACAPwAA", { 1.0f } },
        { "three surplus bytes are dropped", "AACAPwAAgA==", { 1.0f } },
        { "negative zero survives", "AAAAgA==", { -0.0f } },
    };
    for (const auto& row : rows)
    {
        std::vector<float> values;
        decodeBase64Floats (row.text, values);
        EXPECT_EQ (bitsOf (values), bitsOf (row.expected)) << row.label;
    }
}

TEST (WeightDecoding, AppendsBehindValuesAlreadyThere)
{
    std::vector<float> values = { 7.0f, -3.5f };
    decodeBase64Floats ("AACAPwAAAEA=", values); // 1.0, 2.0
    EXPECT_EQ (values, (std::vector<float> { 7.0f, -3.5f, 1.0f, 2.0f }));
}

// Weight texts are stored as 500-character pieces joined before decoding; a
// full piece carries 375 bytes, so values straddle the piece boundaries.
TEST (WeightDecoding, JoinedPiecesDecodeValuesThatStraddleThem)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-4.0f, 4.0f);
    std::vector<float> tensor (1000);
    for (auto& v : tensor)
        v = uniform (random);

    const std::string text = encodeFloats (tensor);
    ASSERT_EQ (text.size() % 4, 0u);
    std::vector<std::string> pieces;
    // 4000 bytes encode to 1334 groups, 5336 characters, so 11 pieces, the last 336 long.
    for (std::size_t i = 0; i < text.size(); i += 500)
        pieces.push_back (text.substr (i, 500));
    ASSERT_GT (pieces.size(), 2u);

    std::string joined;
    for (const auto& piece : pieces)
        joined += piece;
    // Joining restores the whole text, so every value must come back bit for bit.
    std::vector<float> values;
    decodeBase64Floats (joined, values);
    EXPECT_EQ (bitsOf (values), bitsOf (tensor));
}

// Every length of text, cut anywhere by a character outside the alphabet,
// decodes as the one-character-at-a-time rule says.
TEST (WeightDecoding, MatchesTheCharacterRuleWhereverTheTextStops)
{
    std::mt19937 random (11);
    const std::string stoppers = "= \n\r\t\x80\xff-_.";
    // Trial 0 keeps the text intact; the other 19 overwrite one random position with a character
    // from stoppers, none of which is in the alphabet.
    for (std::size_t length = 0; length <= 41; ++length)
    {
        for (int trial = 0; trial < 20; ++trial)
        {
            std::string text;
            for (std::size_t i = 0; i < length; ++i)
                text += alphabet[random() % 64];
            if (trial > 0 && length > 0)
                text[random() % length] = stoppers[random() % stoppers.size()];

            std::vector<float> values;
            decodeBase64Floats (text, values);
            EXPECT_EQ (bitsOf (values), bitsOf (decodeOneByOne (text))) << "text '" << text << "'";
        }
    }
}
