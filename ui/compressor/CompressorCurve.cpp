/*
 * Computes the compressor display's static curve, axis proportions, threshold drag and trail
 * fading as free functions that share no state.
 */
#include "ui/compressor/CompressorCurve.h"

#include <algorithm>
#include <cmath>

namespace CompressorCurve
{
float staticCurve (float x, float t, float r, float k) noexcept
{
    // With t = -20, k = 6 and x = -24, the input is below -23 and comes back unchanged.
    if (t - k / 2.0f > x)
        return x;
    if (k >= 2.0f * std::abs (x - t))
    {
        // Quadratic knee: meets the identity at t - k/2 and the upper line at t + k/2.
        const float d = x - t + k / 2.0f;
        // With t = -20, r = 4, k = 6 and x = -20: d = 3, so the result is -20 + (-0.75 * 9 / 12) =
        // -20.5625.
        return x + (1.0f / r - 1.0f) * d * d / (2.0f * k);
    }
    return t + (x - t) / r;
}

float levelToProportion (float levelDb, float floorDb) noexcept
{
    // floorDb is negative: -30 dB against a -60 dB floor gives 0.5.
    return std::clamp (levelDb, floorDb, 0.0f) / floorDb;
}

int kneePointCount (float kneeDb) noexcept
{
    if (! (kneeDb > 0.1f))
        return 0;
    return std::min ((int) (kneeDb / 2.0f), 5);
}

float thresholdForPointer (int x, int displayWidth, float floorDb) noexcept
{
    if (x < 15)
        x = 15;
    else if (x > displayWidth - 25)
        x = displayWidth - 25;
    const float q = (float) x / (float) displayWidth;
    const double v = (1.0 - (double) q) * (double) floorDb;
    return (float) (int) v;
}

int trailDotDiameter (int k, int count) noexcept
{
    // For count 4 and k = 2: 6 - 0.5 * 3 = 4.5, truncated to 4.
    return (int) (6.0f - ((float) k / (float) count) * 3.0f);
}

float trailAlphaAfter (int k, int count) noexcept
{
    return (float) (count - k) / (float) count * 0.5f;
}
} // namespace CompressorCurve
