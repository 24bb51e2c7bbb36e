/*
 * Maps frequencies and gains to pixel positions for the equaliser's curve and handle layers. The
 * free functions take explicit sizes, and the component's members pass in its own width, height
 * and minFrequency, so every layer built on this base places a given frequency and gain at the
 * same pixel.
 */
#include "ui/equaliser/SpectralViewComponent.h"

#include <cmath>

namespace SpectralAxes
{
float frequencyToX (float frequency, float minFrequency, float width) noexcept
{
    // Octaves above minFrequency, scaled to the width: with minFrequency 50, 200 Hz is log2(4) = 2
    // octaves, so on an 860 px width x = 2 / 8.6 * 860 = 200. Frequencies below minFrequency give
    // a negative x.
    const float octaves = frequency > 0.01f ? std::log (frequency / minFrequency) / std::log (2.0f) : 0.0f;
    return octaves / octavesAcrossWidth * width;
}

float xToFrequency (float x, float minFrequency, float width) noexcept
{
    return minFrequency * std::exp (std::log (2.0f) * (octavesAcrossWidth * x / width));
}

float gainToY (float gain, float minDb, float maxDb, float offsetDb, float height) noexcept
{
    // The negated comparison also sends NaN to the bottom edge, since NaN > 0 is false.
    if (! (gain > 0.0f) || ! std::isfinite (gain))
        return height;
    return height - (20.0f * std::log10 (gain) + offsetDb - minDb) / (maxDb - minDb) * height;
}

int toPixel (float coordinate) noexcept
{
    if (std::isnan (coordinate))
        return 0;
    constexpr float limit = 1.0e6f;
    return (int) juce::jlimit (-limit, limit, coordinate);
}
} // namespace SpectralAxes

SpectralViewComponent::SpectralViewComponent (AutoEQState& state) : eqState (state) {}

float SpectralViewComponent::gainToY (float gain, float minDb, float maxDb, float offsetDb) const noexcept
{
    return SpectralAxes::gainToY (gain, minDb, maxDb, offsetDb, (float) getHeight());
}

float SpectralViewComponent::frequencyToX (float frequency) const noexcept
{
    return SpectralAxes::frequencyToX (frequency, minFrequency, (float) getWidth());
}
