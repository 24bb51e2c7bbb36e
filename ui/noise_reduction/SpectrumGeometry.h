#pragma once

#include <juce_graphics/juce_graphics.h>

namespace NoiseReduction
{
/** Everything the spectrum outline depends on besides the magnitudes: the
    display's size, its axes and the analysis that produced the spectrum.

    The frequency axis is logarithmic, seven octaves from minFrequency at the
    left edge; levels map linearly in dB from minDb at the bottom edge to maxDb
    at the top edge, after a tilt of 8 dB per decade that lifts the highs to
    roughly where speech sits on a pink-weighted scale.
*/
struct SpectrumAxis
{
    int width = 0;
    int height = 0;
    int pixelStep = 5;
    float minFrequency = 50.0f;
    float minDb = -85.0f;
    float maxDb = 0.0f;
    float sampleRate = 48000.0f;
    float fftSize = 2048.0f;

    /** Bins of the analysis: fftSize / 2 + 1 (1025 for 2048 points). */
    int numBins() const noexcept { return (int) (fftSize * 0.5f + 1.0f); }
};

/** Octaves shown across the display's width. */
constexpr float displayOctaves = 7.0f;

/** Frequency at u pixels from the left edge: minFrequency * 2^(7 u / width). */
float frequencyAt (float u, float width, float minFrequency) noexcept;

/** dB added to a level drawn at this frequency: 0 at 10 Hz, +8 per decade. */
float levelTilt (float frequency) noexcept;

/** y in pixels from the top for a linear magnitude. A magnitude of exactly 0
    lies on the bottom edge; nothing is clamped, so levels outside minDb .. maxDb
    land outside the display. */
float gainToY (float gain, float minDb, float maxDb, float offset, float height) noexcept;

/** y of the outline column at x (pixels): interpolated between the two nearest
    bins where the column's band is narrower than two bins, otherwise the
    loudest bin in the band, truncated to a whole pixel. Bin indices are kept
    inside the n magnitudes (n >= 1). */
float columnLevel (const SpectrumAxis& axis, int x, const float* magnitudes, int n, int numBins) noexcept;

/** Replaces path with the open outline of the spectrum: up from the bottom-left
    corner, one point every pixelStep pixels, down at x = width - 1. The path's
    storage is kept. */
void buildSpectrumOutline (const SpectrumAxis& axis, const float* magnitudes, int n, juce::Path& path);

/** Left edge of a 40 px frequency-label box centred on the frequency's place. */
int frequencyLabelX (float frequency, int width, float minFrequency) noexcept;

/** "100Hz", "300Hz", "1kHz", "3kHz": whole hertz, or kilohertz with at most one decimal. */
juce::String frequencyLabelText (float frequency);
} // namespace NoiseReduction
