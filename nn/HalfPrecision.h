#pragma once

#include <bit>
#include <cstdint>

/** IEEE 754 binary16 ("half") values, bit for bit, without relying on the
    floating-point environment: the audio thread runs with denormals flushed,
    and half subnormals must still convert exactly. Only finite halves are
    ever made, so the conversions have no infinity or NaN case. */
namespace HalfPrecision
{
/** The half holding exactly v, if there is one: v finite, |v| <= 65504, and
    no significant bit below the half's precision (2^-24 at the smallest).
    Returns false otherwise and leaves half alone. Float subnormals other
    than zero are below every half and never convert. */
inline bool fromFloatExactly (float v, std::uint16_t& half) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (v);
    const auto sign = static_cast<std::uint32_t> ((bits >> 16) & 0x8000u);
    const auto exponentField = (bits >> 23) & 0xffu;
    const auto mantissa = bits & 0x7fffffu;

    if (exponentField == 0 && mantissa == 0)
    {
        half = static_cast<std::uint16_t> (sign); // +0 and -0
        return true;
    }
    if (exponentField == 0 || exponentField == 0xffu)
        return false;

    const int exponent = static_cast<int> (exponentField) - 127;
    if (exponent > 15)
        return false;
    if (exponent >= -14)
    {
        // Normal half: 10 mantissa bits, the float's lower 13 must be zero.
        if ((mantissa & 0x1fffu) != 0)
            return false;
        half =
            static_cast<std::uint16_t> (sign | (static_cast<std::uint32_t> (exponent + 15) << 10) | (mantissa >> 13));
        return true;
    }
    if (exponent < -24)
        return false;

    // Subnormal half: v = m 2^-24 with m < 1024, the significand shifted down.
    const int shift = -1 - exponent; // 14 .. 23
    const auto significand = 0x800000u | mantissa;
    if ((significand & ((1u << shift) - 1u)) != 0)
        return false;
    half = static_cast<std::uint16_t> (sign | (significand >> shift));
    return true;
}

/** The float equal to a finite half. Branch-free, so loops of it vectorise;
    the subnormals go through an integer-to-float conversion whose product is
    a normal float, exact whatever the flush-to-zero settings. */
inline float toFloat (std::uint16_t half) noexcept
{
    const auto sign = static_cast<std::uint32_t> (half & 0x8000u) << 16;
    const auto magnitude = static_cast<std::uint32_t> (half & 0x7fffu);
    // Normal: rebias the exponent from 15 to 127 and widen the mantissa.
    const auto normal = (magnitude << 13) + (112u << 23);
    // Subnormal (and zero): m 2^-24, m < 1024. Chosen by mask, not by branch.
    const auto subnormal = std::bit_cast<std::uint32_t> (static_cast<float> (static_cast<int> (magnitude)) * 0x1p-24f);
    const auto isSubnormal = 0u - static_cast<std::uint32_t> (magnitude < 0x400u);
    return std::bit_cast<float> (sign | (normal & ~isSubnormal) | (subnormal & isSubnormal));
}
} // namespace HalfPrecision
