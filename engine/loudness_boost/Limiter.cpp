#include "engine/loudness_boost/Limiter.h"

#include "engine/compressor/Compressor.h"

#include <cmath>

Limiter::Limiter (LimiterState& s) : state (&s)
{
    jassert (state->parameters != nullptr);
    auto& parameters = *state->parameters;
    staticParam = parameters.getRawParameterValue ("loudness_static");
    isStatic = staticParam->load() > 0.5f;
    gainParameter = parameters.getParameter ("loudness_gain");
}

Limiter::~Limiter()
{
    for (auto* id : parameterIDs)
        state->parameters->removeParameterListener (id, this);
}

void Limiter::bindParameters()
{
    setTargetGainDecibels (state->parameters->getRawParameterValue ("loudness_gain")->load());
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
    boostGain.prepare ({ rate, (juce::uint32) juce::jmax (0, maximumBlockSize), (juce::uint32) juce::jmax (0, numChannels) });
    updateCoefficients();
}

void Limiter::updateCoefficients() noexcept
{
    const float rate = sampleRate;
    attackCoefficient = Compressor::smoothingCoefficient (attackMs, rate);
    releaseCoefficient = Compressor::smoothingCoefficient (releaseMs, rate);
    meterCoefficient = Compressor::smoothingCoefficient (meterTimeMs, rate);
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
    if (parameterID == "loudness_static")
    {
        if (! isStatic && ! state->isLoadingState && newValue > 0.5f)
        {
            // The user froze the automatic gain: hand it to the host as an edit.
            const float gainDb = getTargetGainDecibels();
            gainParameter->beginChangeGesture();
            gainParameter->setValueNotifyingHost (gainParameter->convertTo0to1 (gainDb));
            gainParameter->endChangeGesture();
            state->gainChanged = true;
        }
        isStatic = newValue > 0.5f;
        return;
    }

    // In automatic mode the follower owns the gain, except while a state loads.
    if (staticParam->load() < 0.5f && ! state->isLoadingState)
        return;

    if (parameterID == "loudness_gain")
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

    const float attack = attackCoefficient, release = releaseCoefficient, meter = meterCoefficient;
    float levels[Compressor::maxChunk];

    for (int start = 0; start < numSamples; start += Compressor::maxChunk)
    {
        const int count = juce::jmin (Compressor::maxChunk, numSamples - start);
        const auto chunk = block.getSubBlock ((size_t) start, (size_t) count);
        Compressor::measureLevels (chunk, levels); // of the boosted samples

        for (int n = 0; n < count; ++n)
        {
            const float level = levels[n];
            inputLevelDb = (1.0f - meter) * level + meter * inputLevelDb;

            const float reduction = level - Compressor::staticCurve (level, threshold, knee, ratio);
            const float a = gainReductionDb > reduction ? release : attack;
            gainReductionDb = (1.0f - a) * reduction + a * gainReductionDb;

            // The output level is the input level less the reduction, not a second measurement.
            outputLevelDb = (1.0f - meter) * (level - gainReductionDb) + meter * outputLevelDb;

            const float gain = Compressor::decibelsToGain (-gainReductionDb);
            for (int c = 0; c < numChannels; ++c)
                chunk.getChannelPointer ((size_t) c)[n] *= gain;

            if ((start + n) % 128 == 0)
            {
                state->inputLevel.exchange (inputLevelDb, std::memory_order_relaxed);
                state->outputLevel.exchange (outputLevelDb, std::memory_order_relaxed);
            }
        }
    }
}
