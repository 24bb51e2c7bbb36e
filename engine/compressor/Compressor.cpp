#include "engine/compressor/Compressor.h"

#include "engine/processor/Gates.h"

#include <cmath>

namespace
{
void exchange (std::atomic<float>& target, float value) noexcept
{
    target.exchange (value, std::memory_order_relaxed);
}
} // namespace

using Param = ParameterLayout::Param;

Compressor::Compressor (CompressorState& s)
    : state (&s),
      ratioParameter (*s.parameters, Param::compressorRatio),
      thresholdParameter (*s.parameters, Param::compressorThreshold),
      kneeParameter (*s.parameters, Param::compressorKnee),
      attackParameter (*s.parameters, Param::compressorAttack),
      releaseParameter (*s.parameters, Param::compressorRelease),
      staticMode (*s.parameters, Param::compressorStatic)
{
    for (auto* parameter : listenedParameters())
        parameter->addListener (*state->parameters, this);
}

Compressor::~Compressor()
{
    for (auto* parameter : listenedParameters())
        parameter->removeListener (*state->parameters, this);
}

void Compressor::bindParameters()
{
    threshold = thresholdParameter.get();
    knee = kneeParameter.get();
    ratio = ratioParameter.get();
    attackMs = attackParameter.get();
    releaseMs = releaseParameter.get();
    updateCoefficients();
    updateMakeUp();
    state->curveChanged = true;
}

void Compressor::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void Compressor::updateCoefficients() noexcept
{
    coefficients.update (attackMs, releaseMs, meterTimeMs, sampleRate);
}

void Compressor::updateMakeUp() noexcept
{
    // Half of what the hard-knee curve takes from an input at -12 dB.
    const float t = threshold, r = ratio;
    const float db = 0.5f * (-12.0f - ((-12.0f - t) / r + t));
    makeUpDb = db;
    makeUpGain = Dynamics::decibelsToGain (db);
}

void Compressor::setThreshold (float thresholdDb) noexcept
{
    if (staticMode.isOn())
        return;
    threshold = thresholdDb;
    updateMakeUp();
    state->curveChanged = true;
}

void Compressor::setRatio (float newRatio) noexcept
{
    if (staticMode.isOn())
        return;
    ratio = newRatio;
    updateMakeUp();
    state->curveChanged = true;
}

void Compressor::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto which = ParameterLayout::find (parameterID);
    if (which == Param::compressorStatic)
    {
        staticMode.modeChanged (newValue, state->isLoadingState, [this] {
            // The user froze the automatic settings: hand them to the host as
            // one edit of both parameters.
            const float t = threshold, r = ratio;
            setAsOneEdit ({ { &thresholdParameter, t }, { &ratioParameter, r } });
            state->curveChanged = true;
        });
        return;
    }

    // In automatic mode the estimate owns the settings, except while a state loads.
    if (! staticMode.parametersApply (state->isLoadingState))
        return;

    if (which == Param::compressorRatio)
        ratio = newValue;
    else if (which == Param::compressorThreshold)
        threshold = newValue;
    else if (which == Param::compressorKnee)
        knee = newValue;
    else if (which == Param::compressorAttack)
        attackMs = newValue;
    else if (which == Param::compressorRelease)
        releaseMs = newValue;
    else
        return;

    if (which == Param::compressorAttack || which == Param::compressorRelease)
        updateCoefficients();
    else
        updateMakeUp();
    state->curveChanged = true;
}

void Compressor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const int numSamples = (int) block.getNumSamples();
    float levels[maxChunk];
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const auto chunk = block.getSubBlock ((size_t) start, (size_t) juce::jmin (maxChunk, numSamples - start));
        Dynamics::measureLevels (chunk, levels);
        processChunk (chunk, levels, start);
    }
}

void Compressor::processChunk (const juce::dsp::AudioBlock<float>& block, const float* inputLevels,
                               int firstIndex) noexcept
{
    const int numChannels = (int) block.getNumChannels();
    const int numSamples = juce::jmin ((int) block.getNumSamples(), maxChunk);
    if (numChannels == 0)
        return;

    // One consistent set of settings per call.
    const auto settings = coefficients.settings (threshold, knee, ratio);
    const float meter = coefficients.meter;
    const float makeUp = makeUpGain;
    const bool speech = state->vadProbability > SpeechGate::metering;

    // The reductions first (a recursion, one sample after the other), then
    // their gains, the samples and the output levels of the whole chunk in
    // passes that vectorise.
    float reductions[maxChunk];
    for (int n = 0; n < numSamples; ++n)
        reductions[n] = gainComputer.next (inputLevels[n], settings);

    float gains[maxChunk];
    Dynamics::reductionGains (reductions, numSamples, gains);

    double compressedSums[maxChunk] {};
    for (int c = 0; c < numChannels; ++c)
    {
        auto* channel = block.getChannelPointer ((size_t) c);
        for (int n = 0; n < numSamples; ++n)
        {
            const float compressed = channel[n] * gains[n];
            compressedSums[n] += std::abs (compressed);
            channel[n] = compressed * makeUp;
        }
    }

    float outputLevels[maxChunk];
    Dynamics::levelsDb (compressedSums, numSamples, numChannels, outputLevels);

    for (int n = 0; n < numSamples; ++n)
    {
        inputLevelDb = Dynamics::smooth (inputLevelDb, inputLevels[n], meter);
        outputLevelDb = Dynamics::smooth (outputLevelDb, outputLevels[n], meter);

        if ((firstIndex + n) % Metering::publishInterval == 0)
        {
            exchange (state->gainReduction, reductions[n]);
            exchange (state->inputLevel, speech ? inputLevelDb : Metering::noMeasurement);
            exchange (state->outputLevel, speech ? outputLevelDb : Metering::noMeasurement);
        }
    }
}
