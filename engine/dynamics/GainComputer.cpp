#include "engine/dynamics/GainComputer.h"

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
    for (int n = 0; n < numSamples; ++n)
        levels[n] = levelDb (magnitudes[n], numChannels);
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
