#include "engine/stft/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace
{
std::vector<float> randomSignal (int size, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = value (random);
    return data;
}
} // namespace

// Every size the STFT users meet, against a direct DFT in double precision
// (an independent reference) and against the real-only transforms it replaces.
TEST (RealFft, ForwardMatchesTheDftAndJucesLayout)
{
    for (int order : { 1, 2, 3, 9, 10, 11, 12, 13, 14 })
    {
        SCOPED_TRACE (order);
        const int n = 1 << order;
        const auto input = randomSignal (n, (unsigned) order);

        auto ours = input;
        // Whatever the upper half holds (the analyser leaves the last frame's
        // bins there) is overwritten, never read.
        std::fill (ours.begin() + n, ours.end(), std::numeric_limits<float>::quiet_NaN());
        RealFft (order).performRealOnlyForwardTransform (ours.data());
        auto juces = input;
        juce::dsp::FFT (order).performRealOnlyForwardTransform (juces.data(), false);

        // A direct DFT costs n^2: check a spread of bins on the large sizes.
        const double tolerance = 2.0e-7 * std::sqrt ((double) n) * order;
        for (int k = 0; k < n; k += std::max (1, n / 64))
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double angle = -2.0 * std::numbers::pi * (double) k * i / n;
                re += input[(size_t) i] * std::cos (angle);
                im += input[(size_t) i] * std::sin (angle);
            }
            EXPECT_NEAR (ours[(size_t) (2 * k)], re, tolerance) << "bin " << k;
            EXPECT_NEAR (ours[(size_t) (2 * k + 1)], im, tolerance) << "bin " << k;
        }
        for (int i = 0; i < 2 * n; ++i)
            ASSERT_NEAR (ours[(size_t) i], juces[(size_t) i], tolerance) << "float " << i;
    }
}

// The inverse reads bins 0 .. N / 2 only, scales by 1 / N and zeroes the upper half.
TEST (RealFft, InverseRestoresTheSignalFromTheLowerHalf)
{
    for (int order : { 1, 2, 5, 11, 13 })
    {
        SCOPED_TRACE (order);
        const int n = 1 << order;
        const auto input = randomSignal (n, 100u + (unsigned) order);
        RealFft fft (order);

        auto data = input;
        fft.performRealOnlyForwardTransform (data.data());
        for (int i = n + 2; i < 2 * n; ++i)
            data[(size_t) i] = 1.0e6f; // bins above N / 2 must not be read
        data[1] = 3.0f;                // nor the imaginary parts of DC ...
        data[(size_t) n + 1] = -2.0f;  // ... and of the Nyquist bin
        fft.performRealOnlyInverseTransform (data.data());

        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (data[(size_t) i], input[(size_t) i], 1.0e-6f) << i;
        for (int i = n; i < 2 * n; ++i)
            EXPECT_EQ (data[(size_t) i], 0.0f) << i;
    }
}
