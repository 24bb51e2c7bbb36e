#include "engine/dynamics/GainComputer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__) || defined(_M_X64)
/** exp (-reduction ln(10) / 20) of four reductions: the argument split into
    n ln 2 + r (ln 2 in two parts), a minimax polynomial for exp (r), and 2^n
    put in the exponent bits. The argument is clamped to the float range first;
    NaN passes the clamp and the polynomial unchanged. */
inline __m128 fourReductionGains (__m128 reductionDb) noexcept
{
    const __m128 x0 = _mm_mul_ps (reductionDb, _mm_set1_ps (-0.115129254649702284f));
    const __m128 x = _mm_min_ps (_mm_set1_ps (88.3762626647949f), _mm_max_ps (_mm_set1_ps (-88.3762626647949f), x0));

    __m128 fx = _mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504088896341f)), _mm_set1_ps (0.5f));
    const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (fx));
    fx = _mm_sub_ps (truncated, _mm_and_ps (_mm_cmpgt_ps (truncated, fx), _mm_set1_ps (1.0f))); // floor

    __m128 r = _mm_sub_ps (x, _mm_mul_ps (fx, _mm_set1_ps (0.693359375f)));
    r = _mm_sub_ps (r, _mm_mul_ps (fx, _mm_set1_ps (-2.12194440e-4f)));
    const __m128 z = _mm_mul_ps (r, r);
    __m128 y = _mm_set1_ps (1.9875691500e-4f);
    y = _mm_add_ps (_mm_mul_ps (y, r), _mm_set1_ps (1.3981999507e-3f));
    y = _mm_add_ps (_mm_mul_ps (y, r), _mm_set1_ps (8.3334519073e-3f));
    y = _mm_add_ps (_mm_mul_ps (y, r), _mm_set1_ps (4.1665795894e-2f));
    y = _mm_add_ps (_mm_mul_ps (y, r), _mm_set1_ps (1.6666665459e-1f));
    y = _mm_add_ps (_mm_mul_ps (y, r), _mm_set1_ps (5.0000001201e-1f));
    y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (y, z), r), _mm_set1_ps (1.0f));

    const __m128i n = _mm_add_epi32 (_mm_cvttps_epi32 (fx), _mm_set1_epi32 (127));
    return _mm_mul_ps (y, _mm_castsi128_ps (_mm_slli_epi32 (n, 23)));
}
#endif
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

void reductionGains (const float* reductionsDb, int count, float* gains) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    int n = 0;
    for (; n + 4 <= count; n += 4)
        _mm_storeu_ps (gains + n, fourReductionGains (_mm_loadu_ps (reductionsDb + n)));
    if (n < count)
    {
        // The last one to three through the same arithmetic, so a sample's gain
        // does not depend on where it falls in the block.
        float in[4] {}, out[4];
        std::copy (reductionsDb + n, reductionsDb + count, in);
        _mm_storeu_ps (out, fourReductionGains (_mm_loadu_ps (in)));
        std::copy (out, out + (count - n), gains + n);
    }
#else
    for (int n = 0; n < count; ++n)
        gains[n] = decibelsToGain (-reductionsDb[n]);
#endif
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
