#include "engine/loudness_boost/LimiterProcessor.h"

#include <cmath>

LimiterProcessor::LimiterProcessor (LimiterState& s) : state (&s), limiter (s)
{
    auto& parameters = *state->parameters;
    for (auto* id : Limiter::parameterIDs)
        parameters.addParameterListener (id, &limiter);
    limiter.bindParameters();

    bypassParam = parameters.getRawParameterValue ("bypass");
    enabledParam = parameters.getRawParameterValue ("limiter_enabled");
    targetParam = parameters.getRawParameterValue ("loudness_lufs");
    staticParam = parameters.getRawParameterValue ("loudness_static");
}

void LimiterProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    limiter.prepare (processSpec.sampleRate, (int) processSpec.maximumBlockSize, (int) processSpec.numChannels);
    // 4096 samples at 48 kHz, the same time span at other rates.
    updatePeriod = juce::jmax (1, (int) (processSpec.sampleRate * 4096.0 / 48000.0));
}

void LimiterProcessor::reset() noexcept
{
    smoothedLoudness = targetParam->load();
    if (staticParam->load() < 0.5f)
    {
        limiter.setTargetGainDecibels (0.0f);
        state->currentGain.exchange (0.0f, std::memory_order_relaxed);
        state->gainChanged = true;
    }
}

void LimiterProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (state->resetRequested)
    {
        reset();
        state->resetRequested = false;
    }

    if (! (bypassParam->load() < 0.5f) || ! (enabledParam->load() > 0.5f))
        return;

    targetLoudness = targetParam->load();

    const int numSamples = (int) context.getOutputBlock().getNumSamples();
    for (int n = 0; n < numSamples; ++n)
    {
        // ">=": a preparation for a lower rate may leave the counter above the
        // new period; "==" would then wait for the int to wrap around.
        if (++sampleCounter >= updatePeriod)
        {
            sampleCounter = 0;
            if ((double) state->vadProbability > 0.8 && staticParam->load() < 0.5f)
                updateGain();
        }
    }

    limiter.process (context);
}

void LimiterProcessor::updateGain() noexcept
{
    // Only a real measurement moves the gain: the "no measurement" marker
    // would otherwise read as a very quiet output and pump the gain up.
    const float measured = state->outputLoudness;
    if (! (measured > noMeasurement))
        return;

    smoothedLoudness = (float) ((1.0 - (double) loudnessSmoothing) * (double) measured
                                + (double) (loudnessSmoothing * smoothedLoudness));

    const float current = limiter.getTargetGainDecibels();
    float gain = current + targetLoudness - smoothedLoudness;
    gain = current - 10.0f > gain ? current - 10.0f : juce::jmin (current + 10.0f, gain);
    gain = gain < -30.0f ? -30.0f : juce::jmin (30.0f, gain);

    const float c = current > gain ? gainFallSmoothing : gainRiseSmoothing;
    const float newGain = (1.0f - c) * gain + c * current;

    limiter.setTargetGainDecibels (newGain);
    state->currentGain.exchange (newGain, std::memory_order_relaxed);
    state->gainChanged = true;
}
