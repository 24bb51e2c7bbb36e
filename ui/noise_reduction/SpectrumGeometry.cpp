/*
 * Maps the noise-reduction spectrum onto the display and turns a magnitude array into a drawable
 * outline. frequencyAt and levelTilt give each column's frequency and level lift, and gainToY
 * turns a magnitude into y. columnLevel combines them into one y per column, and
 * buildSpectrumOutline steps through the columns every pixelStep pixels to build the path. The
 * label helpers place and word the axis labels on the same logarithmic scale.
 */
#include "ui/noise_reduction/SpectrumGeometry.h"

#include <algorithm>
#include <cmath>

namespace NoiseReduction
{
float frequencyAt (float u, float width, float minFrequency) noexcept
{
    // Computed once, on the first call. For example, u = width / 7 is one octave, which turns 50
    // Hz into 100 Hz.
    static const float ln2 = std::log (2.0f);
    return minFrequency * std::exp ((u / width) * displayOctaves * ln2);
}

float levelTilt (float frequency) noexcept
{
    // For example, at 1 kHz: (3 - 1) * 8 = 16 dB are added.
    return (std::log10 (frequency) - 1.0f) * 8.0f;
}

float gainToY (float gain, float minDb, float maxDb, float offset, float height) noexcept
{
    // Tested first because log10 (0) is minus infinity; returning height puts silence on the
    // bottom edge.
    if (gain == 0.0f)
        return height;
    const float level = 20.0f * std::log10 (gain) + offset;
    // For example, with minDb -85, maxDb 0 and a height of 200, a level of -42.5 dB lands at y =
    // 100.
    return height - (level - minDb) / (maxDb - minDb) * height;
}

float columnLevel (const SpectrumAxis& axis, int x, const float* magnitudes, int n, int numBins) noexcept
{
    // Integer division: the default step of 5 gives half = 2, so each band spans 4 px.
    const int half = axis.pixelStep / 2;
    const auto width = (float) axis.width;
    const auto height = (float) axis.height;
    // Each bin spans half the sample rate divided by numBins; 48000 / 2 / 1025 is about 23.4 Hz.
    const float binWidth = axis.sampleRate * 0.5f / (float) numBins;

    // The column's band reaches half a step to either side of it.
    const float low = std::max (0.0f, frequencyAt ((float) (x - half), width, axis.minFrequency));
    const float high = frequencyAt ((float) (x + half), width, axis.minFrequency);
    const float centre = frequencyAt ((float) x, width, axis.minFrequency);
    const float tilt = levelTilt (centre);
    const int last = n - 1;

    // The branch depends on how wide the band is compared with two bins. For example, at 100 Hz on
    // a 500 px display, a 4 px band is about 4 Hz wide, well under two bins of 23.4 Hz, so it
    // interpolates.
    if (2.0f * binWidth > high - low)
    {
        // Narrower than two bins: interpolate the mapped levels of the neighbours.
        const float pos = centre / binWidth;
        const int lower = std::clamp ((int) std::floor (pos), 0, last);
        const int upper = std::clamp ((int) std::ceil (pos), 0, last);
        const float yLower = gainToY (magnitudes[lower], axis.minDb, axis.maxDb, tilt, height);
        if (lower == upper)
            return yLower;
        const float yUpper = gainToY (magnitudes[upper], axis.minDb, axis.maxDb, tilt, height);
        // Linear blend by distance: pos 4.25 takes 0.25 of the upper bin and 0.75 of the lower
        // one. A whole pos, or a pos past the last bin, makes lower equal upper and returns above.
        return yUpper * (pos - (float) lower) + yLower * ((float) upper - pos);
    }

    // Two bins or wider: the loudest bin of the band, so narrow peaks stay visible.
    const int lower = std::min ((int) std::floor (low / binWidth), last);
    const int upper = std::min ((int) std::ceil (high / binWidth), last);
    const float loudest = *std::max_element (magnitudes + lower, magnitudes + upper + 1);
    // Truncated toward zero to a whole pixel, which the interpolated branch does not do.
    return (float) (int) gainToY (loudest, axis.minDb, axis.maxDb, tilt, height);
}

void buildSpectrumOutline (const SpectrumAxis& axis, const float* magnitudes, int n, juce::Path& path)
{
    path.clear();
    const auto height = (float) axis.height;
    // Seeded from bin 0 with no tilt. This value only reaches the closing segments when there are
    // no columns, that is, when the width is below pixelStep.
    float lastY = (float) (int) gainToY (magnitudes[0], axis.minDb, axis.maxDb, 0.0f, height);
    const int numBins = axis.numBins();

    path.startNewSubPath (0.0f, height);
    // A step of zero or less gives no columns instead of dividing by zero.
    const int columns = axis.pixelStep > 0 ? axis.width / axis.pixelStep : 0;
    for (int i = 0; i < columns; ++i)
    {
        const int x = i * axis.pixelStep;
        lastY = (float) (int) columnLevel (axis, x, magnitudes, n, numBins);
        path.lineTo ((float) x, lastY);
    }
    // Carries the last column's level to the right edge, then drops to the bottom; the path is
    // left unclosed.
    path.lineTo ((float) (axis.width - 1), lastY);
    path.lineTo ((float) (axis.width - 1), height);
}

int frequencyLabelX (float frequency, int width, float minFrequency) noexcept
{
    static const float ln2 = std::log (2.0f);
    // Frequencies at or below 0.01 Hz count as octave 0, which avoids taking the log of zero or a
    // negative ratio. For example, 100 Hz from 50 Hz is octave 1, so on a 700 px display x = 100 -
    // 20 = 80.
    const float octave = frequency > 0.01f ? std::log (frequency / minFrequency) / ln2 : 0.0f;
    return (int) ((float) width * (octave / displayOctaves) - 20.0f);
}

juce::String frequencyLabelText (float frequency)
{
    // Rounds to tenths of a kilohertz: 3000 gives 3 and 1250 gives 1.3, since std::round rounds
    // halves away from zero.
    if (frequency >= 1000.0f)
        return juce::String (std::round (frequency / 100.0f) / 10.0f) + "kHz";
    return juce::String (std::round (frequency)) + "Hz";
}

} // namespace NoiseReduction
