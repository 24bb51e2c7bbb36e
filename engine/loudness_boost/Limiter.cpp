#include "engine/loudness_boost/Limiter.h"

#include "engine/processor/Gates.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Audio thread. The largest magnitude over the channels of each sample of a
    block of at most Dynamics::maxChunk samples. */
void measurePeaks (const juce::dsp::AudioBlock<float>& block, float* peaks) noexcept
{
    const int numSamples = juce::jmin ((int) block.getNumSamples(), Dynamics::maxChunk);
    std::fill (peaks, peaks + numSamples, 0.0f);
    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        const auto* channel = block.getChannelPointer (c);
        for (int n = 0; n < numSamples; ++n)
            peaks[n] = std::max (peaks[n], std::abs (channel[n]));
    }
}
} // namespace

using Param = ParameterLayout::Param;

Limiter::Limiter (LimiterState& s)
    : state (&s),
      gainParameter (*s.parameters, Param::loudnessGain),
      staticMode (*s.parameters, Param::loudnessStatic)
{
    gainParameter.addListener (*state->parameters, this);
    staticMode.parameter().addListener (*state->parameters, this);
}

Limiter::~Limiter()
{
    gainParameter.removeListener (*state->parameters, this);
    staticMode.parameter().removeListener (*state->parameters, this);
}

void Limiter::bindParameters()
{
    setTargetGainDecibels (gainParameter.get());
    // Not prepared yet, so the ramp has no length and the gain is taken at once.
    boostGain.setGainLinear (targetGain);
    state->gainChanged = true;
    updateCoefficients();
}

void Limiter::prepare (double rate, int maximumBlockSize, int numChannels)
{
    sampleRate = (float) rate;
    boostGain.setGainLinear (targetGain);
    boostGain.setRampDurationSeconds (rampSeconds);
    boostGain.prepare (
        { rate, (juce::uint32) juce::jmax (0, maximumBlockSize), (juce::uint32) juce::jmax (0, numChannels) });
    updateCoefficients();
}

void Limiter::updateCoefficients() noexcept
{
    coefficients.update (attackMs, releaseMs, meterTimeMs, sampleRate);
}

float Limiter::getTargetGainDecibels() const noexcept
{
    const float linear = targetGain;
    return linear > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (linear)) : -100.0f;
}

void Limiter::setTargetGainDecibels (float gainDb) noexcept
{
    targetGain = juce::Decibels::decibelsToGain (gainDb);
}

void Limiter::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto which = ParameterLayout::find (parameterID);
    if (which == Param::loudnessStatic)
    {
        staticMode.modeChanged (newValue, state->isLoadingState, [this] {
            // The user froze the automatic gain: hand it to the host as an edit.
            setAsOneEdit ({ { &gainParameter, getTargetGainDecibels() } });
            state->gainChanged = true;
        });
        return;
    }

    // In automatic mode the follower owns the gain, except while a state loads.
    if (! staticMode.parametersApply (state->isLoadingState))
        return;

    if (which == Param::loudnessGain)
    {
        setTargetGainDecibels (newValue);
        state->currentGain.exchange (newValue, std::memory_order_relaxed);
        state->gainChanged = true;
    }
}

void Limiter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    boostGain.setGainLinear (targetGain);
    boostGain.process (context);

    auto& block = context.getOutputBlock();
    const int numChannels = (int) block.getNumChannels();
    const int numSamples = (int) block.getNumSamples();
    if (numChannels == 0)
        return;

    const auto settings = coefficients.settings (threshold, knee, ratio);
    const float meter = coefficients.meter;
    float levels[Dynamics::maxChunk], peaks[Dynamics::maxChunk];
    float reductions[Dynamics::maxChunk], gains[Dynamics::maxChunk];
    static_assert (Dynamics::maxChunk <= Metering::publishInterval, "one publication per chunk at most");

    for (int start = 0; start < numSamples; start += Dynamics::maxChunk)
    {
        const int count = juce::jmin (Dynamics::maxChunk, numSamples - start);
        const auto chunk = block.getSubBlock ((size_t) start, (size_t) count);
        Dynamics::measureLevels (chunk, levels); // of the boosted samples
        measurePeaks (chunk, peaks);

        const float outputLevelAtStart = outputLevelDb;
        int publishAt = -1;
        float publishedInput = 0.0f, publishedOutput = 0.0f;
        for (int n = 0; n < count; ++n)
        {
            const float level = levels[n];
            inputLevelDb = Dynamics::smooth (inputLevelDb, level, meter);
            const float gainReductionDb = gainComputer.next (level, settings);

            // The output level is the input level less the reduction, not a second measurement.
            outputLevelDb = Dynamics::smooth (outputLevelDb, level - gainReductionDb, meter);

            reductions[n] = gainReductionDb;

            if ((start + n) % Metering::publishInterval == 0)
            {
                publishAt = n;
                publishedInput = inputLevelDb;
                publishedOutput = outputLevelDb;
            }
        }

        Dynamics::reductionGains (reductions, count, gains);
        if (catchPeaks (levels, peaks, count, settings, reductions, gains))
        {
            // The safeguard raised reductions: the output level follows them.
            outputLevelDb = outputLevelAtStart;
            for (int n = 0; n < count; ++n)
            {
                outputLevelDb = Dynamics::smooth (outputLevelDb, levels[n] - reductions[n], meter);
                if (n == publishAt)
                    publishedOutput = outputLevelDb;
            }
        }

        if (publishAt >= 0)
        {
            state->inputLevel.exchange (publishedInput, std::memory_order_relaxed);
            state->outputLevel.exchange (publishedOutput, std::memory_order_relaxed);
        }

        for (int c = 0; c < numChannels; ++c)
        {
            auto* channel = chunk.getChannelPointer ((size_t) c);
            for (int n = 0; n < count; ++n)
                channel[n] *= gains[n];
        }
    }
}

bool Limiter::catchPeaks (const float* levels, const float* peaks, int count,
                          const Dynamics::GainComputer::Settings& settings, float* reductions, float* gains) noexcept
{
    bool passes = false;
    for (int n = 0; n < count; ++n) // no early exit, so that it vectorises
        passes |= peaks[n] * gains[n] > ceiling;
    if (! passes)
        return false; // the chunk stays exactly as the limiter left it

    for (int n = 0; n < count; ++n)
    {
        if (! (peaks[n] * gains[n] > ceiling))
            continue;

        // The gain that puts the largest channel on the ceiling, rounded so that
        // the product cannot land one step above it.
        float gain = ceiling / peaks[n];
        if (peaks[n] * gain > ceiling)
            gain = std::nextafter (gain, 0.0f);
        gains[n] = gain;

        // The reduction steps there at once, and the rest of the chunk carries
        // on from it: the release brings it back.
        reductions[n] = std::max (reductions[n], 20.0f * std::log10 (peaks[n] / ceiling));
        gainComputer.setReductionDb (reductions[n]);
        for (int k = n + 1; k < count; ++k)
            reductions[k] = gainComputer.next (levels[k], settings);
        Dynamics::reductionGains (reductions + n + 1, count - n - 1, gains + n + 1);
    }
    return true;
}
