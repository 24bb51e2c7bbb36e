#include "ui/noise_reduction/SpectrumGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace NoiseReduction;

namespace
{
SpectrumAxis axisAt (float sampleRate, float fftSize = 2048.0f)
{
    SpectrumAxis axis;
    axis.width = 228;
    axis.height = 192;
    axis.sampleRate = sampleRate;
    axis.fftSize = fftSize;
    return axis;
}

std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    return points;
}

/** Falling magnitudes: interpolated levels between neighbours are fractional. */
std::vector<float> ramp()
{
    std::vector<float> m (334);
    for (size_t k = 0; k < m.size(); ++k)
        m[k] = 1.0f / (float) (k + 1);
    return m;
}
} // namespace

TEST (SpectrumGeometry, ColumnLevelFollowsTheBandRule)
{
    const float tiny = 1.0e-4f;
    auto spikeAt = [&] (int bin) {
        std::vector<float> m (334, tiny);
        m[(size_t) bin] = 1.0f;
        return m;
    };
    auto level = [] (const SpectrumAxis& axis, int x, float gain) {
        const float centre = frequencyAt ((float) x, (float) axis.width, axis.minFrequency);
        return gainToY (gain, axis.minDb, axis.maxDb, levelTilt (centre), (float) axis.height);
    };
    const auto at48k = axisAt (48000.0f);

    struct Case
    {
        const char* what;
        SpectrumAxis axis;
        int x;
        std::vector<float> magnitudes;
        float expected;
    };
    const Case cases[] = {
        // 50 Hz sits at bin position 2.135: a flat spectrum gives its own level, tilted by 5.59 dB.
        { "column 0 at 48 kHz, flat", at48k, 0, std::vector<float> (334, 0.01f),
          192.0f - (-40.0f + 5.59f + 85.0f) / 85.0f * 192.0f },
        // Column 115 (553.8 .. 603.0 Hz) is wide enough to take the loudest of bins 23 .. 26.
        { "column 115 sees bin 26", at48k, 115, spikeAt (26), (float) (int) level (at48k, 115, 1.0f) },
        { "column 115 ignores bin 27", at48k, 115, spikeAt (27), (float) (int) level (at48k, 115, tiny) },
        // Column 110 interpolates between bins 22 and 23 only.
        { "column 110 ignores bin 26", at48k, 110, spikeAt (26), level (at48k, 110, tiny) },
        { "column 220 sees bin 241", at48k, 220, spikeAt (241), (float) (int) level (at48k, 220, 1.0f) },
        { "column 220 ignores bin 242", at48k, 220, spikeAt (242), (float) (int) level (at48k, 220, tiny) },
        // At 16 kHz the 334 values end at 2.6 kHz: higher columns take the last one.
        { "16 kHz beyond the last bin", axisAt (16000.0f), 220, spikeAt (333),
          (float) (int) level (axisAt (16000.0f), 220, 1.0f) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (columnLevel (c.axis, c.x, c.magnitudes.data(), 334, c.axis.numBins()), c.expected, 0.02f)
            << c.what;

    // A whole bin position yields that bin alone: 50 Hz is bin 2 exactly when bins are 25 Hz wide.
    auto whole = axisAt (51250.0f);
    std::vector<float> m (334, 1.0f);
    m[2] = 0.1f;
    EXPECT_FLOAT_EQ (columnLevel (whole, 0, m.data(), 334, whole.numBins()), level (whole, 0, 0.1f));
}

TEST (SpectrumGeometry, BranchSwitchesWhereTheBandReachesTwoBins)
{
    // Interpolated levels of a falling spectrum are fractional; the maximum branch truncates.
    struct Case
    {
        float sampleRate;
        int lastInterpolating;
        int firstMaximum;
    };
    for (const auto c : { Case { 48000.0f, 110, 115 }, Case { 16000.0f, 60, 65 } })
    {
        const auto axis = axisAt (c.sampleRate);
        const auto m = ramp();
        const float interpolated = columnLevel (axis, c.lastInterpolating, m.data(), 334, axis.numBins());
        const float maximum = columnLevel (axis, c.firstMaximum, m.data(), 334, axis.numBins());
        EXPECT_NE (interpolated, std::trunc (interpolated)) << c.sampleRate;
        EXPECT_EQ (maximum, std::trunc (maximum)) << c.sampleRate;
    }
}

TEST (SpectrumGeometry, OutlineShape)
{
    const auto axis = axisAt (48000.0f);
    juce::Path path;

    // 45 columns at 0, 5 .. 220, then down the right edge at x = 227: 48 points, all whole.
    auto loud = ramp();
    for (auto& v : loud)
        v *= 20.0f; // well above the top edge at the low end
    buildSpectrumOutline (axis, loud.data(), 334, path);
    const auto points = pointsOf (path);
    ASSERT_EQ (points.size(), 48u);
    EXPECT_EQ (points.front(), juce::Point<float> (0.0f, 192.0f));
    EXPECT_EQ (points[45].x, 220.0f);
    EXPECT_EQ (points[46].x, 227.0f);
    EXPECT_EQ (points[46].y, points[45].y);
    EXPECT_EQ (points[47], juce::Point<float> (227.0f, 192.0f));
    bool sawAboveTop = false;
    for (const auto& p : points)
    {
        EXPECT_EQ (p.y, std::trunc (p.y));
        sawAboveTop = sawAboveTop || p.y < 0.0f;
    }
    EXPECT_TRUE (sawAboveTop);
    // Truncation goes toward zero above the top edge too.
    const float raw = columnLevel (axis, 0, loud.data(), 334, axis.numBins());
    ASSERT_LT (raw, -1.0f);
    EXPECT_EQ (points[1].y, (float) (int) raw);

    // Silence lies on the bottom edge.
    const std::vector<float> zeros (334, 0.0f);
    buildSpectrumOutline (axis, zeros.data(), 334, path);
    for (const auto& p : pointsOf (path))
        EXPECT_EQ (p.y, 192.0f);

    // Narrower than one step: no column, the first bin's untilted level carried across.
    auto narrow = axis;
    narrow.width = 4;
    const std::vector<float> flat (334, 0.01f);
    buildSpectrumOutline (narrow, flat.data(), 334, path);
    const auto few = pointsOf (path);
    ASSERT_EQ (few.size(), 3u);
    EXPECT_EQ (few[1], juce::Point<float> (3.0f, (float) (int) gainToY (0.01f, -85.0f, 0.0f, 0.0f, 192.0f)));
}

TEST (SpectrumGeometry, FrequencyLabels)
{
    struct Case
    {
        int width;
        float frequency;
        int x;
    };
    for (const auto c : { Case { 228, 100, 12 }, Case { 228, 300, 64 }, Case { 228, 1000, 120 },
                          Case { 228, 3000, 172 }, Case { 139, 100, 0 }, Case { 100, 100, -5 }, Case { 0, 3000, -20 } })
        EXPECT_EQ (frequencyLabelX (c.frequency, c.width, 50.0f), c.x) << c.width << " px, " << c.frequency << " Hz";

    EXPECT_EQ (frequencyLabelText (100.0f), "100Hz");
    EXPECT_EQ (frequencyLabelText (300.0f), "300Hz");
    EXPECT_EQ (frequencyLabelText (1000.0f), "1kHz");
    EXPECT_EQ (frequencyLabelText (3000.0f), "3kHz");
    EXPECT_EQ (frequencyLabelText (1500.0f), "1.5kHz");
}
