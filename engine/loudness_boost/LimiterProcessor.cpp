#include "engine/loudness_boost/LimiterProcessor.h"

#include "engine/processor/Gates.h"

#include <cmath>

using Param = ParameterLayout::Param;

LimiterProcessor::LimiterProcessor (LimiterState& s)
    : state (&s),
      limiter (s),
      bypassSource (ParameterHandle (*s.parameters, Param::bypass).raw()),
      enabledParameter (*s.parameters, Param::limiterEnabled),
      targetParameter (*s.parameters, Param::loudnessTarget),
      staticParameter (*s.parameters, Param::loudnessStatic)
{
    limiter.bindParameters();
}

void LimiterProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    limiter.prepare (processSpec.sampleRate, (int) processSpec.maximumBlockSize, (int) processSpec.numChannels);
    // 4096 samples at 48 kHz, the same time span at other rates.
    updatePeriod = juce::jmax (1, (int) (processSpec.sampleRate * 4096.0 / 48000.0));
}

void LimiterProcessor::reset() noexcept
{
    smoothedLoudness = targetParameter.get();
    if (staticParameter.isOff())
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

    if (! (bypassSource->load (std::memory_order_relaxed) < 0.5f) || ! enabledParameter.isOn())
        return;

    targetLoudness = targetParameter.get();

    const int numSamples = (int) context.getOutputBlock().getNumSamples();
    for (int n = 0; n < numSamples; ++n)
    {
        // ">=": a preparation for a lower rate may leave the counter above the
        // new period; "==" would then wait for the int to wrap around.
        if (++sampleCounter >= updatePeriod)
        {
            sampleCounter = 0;
            if ((double) state->vadProbability > SpeechGate::estimation && staticParameter.isOff())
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
    if (! (measured > Metering::noMeasurement))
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
