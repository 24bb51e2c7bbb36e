#include "engine/dynamics/GainComputer.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace
{
/** 20 log10 (x) for positive x (+inf gives +inf; zero, negatives and NaN give
    -90 dB), floored at -90 dB: a natural logarithm (mantissa reduced to
    [sqrt(1/2), sqrt(2)), minimax polynomial, exponent added in two parts)
    within about one part in 10^7 of the library's. Every test is on the bits,
    so a loop over it has no branch and vectorises. */
inline float flooredDecibelsOf (float x) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (x);
    const std::uint32_t mantissa = bits & 0x007fffffu;
    const auto low = (std::uint32_t) (mantissa < 0x003504f3u); // below sqrt(1/2) once scaled to [0.5, 1)
    const float exponent = (float) ((int) ((bits >> 23) & 0xffu) - 126 - (int) low);
    const float half = std::bit_cast<float> (mantissa | 0x3f000000u); // [0.5, 1)
    const float m = half * (float) (1u + low) - 1.0f;

    const float z = m * m;
    float y = 7.0376836292e-2f;
    y = y * m - 1.1514610310e-1f;
    y = y * m + 1.1676998740e-1f;
    y = y * m - 1.2420140846e-1f;
    y = y * m + 1.4249322787e-1f;
    y = y * m - 1.6668057665e-1f;
    y = y * m + 2.0000714765e-1f;
    y = y * m - 2.4999993993e-1f;
    y = y * m + 3.3333331174e-1f;
    y = y * m * z;
    y += -2.12194440e-4f * exponent;
    y += -0.5f * z;
    const float ln = (m + y) + 0.693359375f * exponent;
    const float db = 8.68588963806503655f * ln; // 20 / ln 10

    // Integer tests on the bits: above 10^-4.5 (-90 dB), finite, sign clear.
    constexpr auto floorBits = std::bit_cast<std::uint32_t> (3.16227766e-5f);
    constexpr auto infinityBits = std::bit_cast<std::uint32_t> (std::numeric_limits<float>::infinity());
    constexpr auto floorValueBits = std::bit_cast<std::uint32_t> (-90.0f);
    const std::uint32_t aboveFloor = 0u - (std::uint32_t) ((bits > floorBits) & (bits < infinityBits));
    const std::uint32_t infinite = 0u - (std::uint32_t) (bits == infinityBits);
    const std::uint32_t otherwise = floorValueBits ^ ((floorValueBits ^ infinityBits) & infinite);
    return std::bit_cast<float> ((std::bit_cast<std::uint32_t> (db) & aboveFloor) | (otherwise & ~aboveFloor));
}
} // namespace

namespace Dynamics
{
float levelDb (double sumOfMagnitudes, int numChannels) noexcept
{
    const double mean = sumOfMagnitudes / numChannels;
    const float level = 20.0f * std::log10 ((float) (mean + 1e-8));
    return level > -90.0f ? level : -90.0f; // NaN too
}

void measureLevels (const juce::dsp::AudioBlock<float>& block, float* levels) noexcept
{
    const int numChannels = (int) block.getNumChannels();
    const int numSamples = juce::jmin ((int) block.getNumSamples(), maxChunk);
    double magnitudes[maxChunk] {};
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* channel = block.getChannelPointer ((size_t) c);
        for (int n = 0; n < numSamples; ++n)
            magnitudes[n] += std::abs (channel[n]);
    }
    levelsDb (magnitudes, numSamples, numChannels, levels);
}

void levelsDb (const double* sums, int count, int numChannels, float* levels) noexcept
{
    const double scale = 1.0 / numChannels;
    for (int n = 0; n < count; ++n)
    {
        const double mean = sums[n] * scale;
        const float x = (float) (mean + 1e-8);
        levels[n] = flooredDecibelsOf (x);
    }
}

float staticCurve (float level, float t, float w, float r) noexcept
{
    const float d = level - t;
    if (2.0f * d < -w)
        return level;
    if (2.0f * d > w || w <= 0.0f)
        return t + d / r;
    // Quadratic knee joining the two lines over the knee width.
    const float x = d + w / 2.0f;
    return level + (1.0f / r - 1.0f) * x * x / (2.0f * w);
}

float smoothingCoefficient (float timeMs, float rate) noexcept
{
    return (float) std::exp (-1.0 / ((double) timeMs * (double) rate * 0.001));
}
} // namespace Dynamics
