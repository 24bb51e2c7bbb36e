#include "engine/loudness_boost/Limiter.h"

#include "engine/processor/Gates.h"

#include <cmath>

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
    float levels[Dynamics::maxChunk], reductions[Dynamics::maxChunk], gains[Dynamics::maxChunk];

    for (int start = 0; start < numSamples; start += Dynamics::maxChunk)
    {
        const int count = juce::jmin (Dynamics::maxChunk, numSamples - start);
        const auto chunk = block.getSubBlock ((size_t) start, (size_t) count);
        Dynamics::measureLevels (chunk, levels); // of the boosted samples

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
                state->inputLevel.exchange (inputLevelDb, std::memory_order_relaxed);
                state->outputLevel.exchange (outputLevelDb, std::memory_order_relaxed);
            }
        }

        Dynamics::reductionGains (reductions, count, gains);
        for (int c = 0; c < numChannels; ++c)
        {
            auto* channel = chunk.getChannelPointer ((size_t) c);
            for (int n = 0; n < count; ++n)
                channel[n] *= gains[n];
        }
    }
}
