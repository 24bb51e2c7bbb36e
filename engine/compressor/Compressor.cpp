#include "engine/compressor/Compressor.h"

#include <cmath>

namespace
{
void exchange (std::atomic<float>& target, float value) noexcept
{
    target.exchange (value, std::memory_order_relaxed);
}
} // namespace

Compressor::Compressor (CompressorState& s) : state (&s)
{
    jassert (state->parameters != nullptr);
    auto& parameters = *state->parameters;
    staticParam = parameters.getRawParameterValue ("compressor_static");
    isStatic = staticParam->load() > 0.5f;
    thresholdParameter = parameters.getParameter ("compressor_threshold");
    ratioParameter = parameters.getParameter ("compressor_ratio");
}

Compressor::~Compressor()
{
    for (auto* id : parameterIDs)
        state->parameters->removeParameterListener (id, this);
}

void Compressor::bindParameters()
{
    auto& parameters = *state->parameters;
    threshold = parameters.getRawParameterValue ("compressor_threshold")->load();
    knee = parameters.getRawParameterValue ("compressor_knee")->load();
    ratio = parameters.getRawParameterValue ("compressor_ratio")->load();
    attackMs = parameters.getRawParameterValue ("compressor_attack")->load();
    releaseMs = parameters.getRawParameterValue ("compressor_release")->load();
    updateCoefficients();
    updateMakeUp();
    state->curveChanged = true;
}

float Compressor::smoothingCoefficient (float timeMs, float rate) noexcept
{
    return (float) std::exp (-1.0 / ((double) timeMs * (double) rate * 0.001));
}

void Compressor::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void Compressor::updateCoefficients() noexcept
{
    const float rate = sampleRate;
    attackCoefficient = smoothingCoefficient (attackMs, rate);
    releaseCoefficient = smoothingCoefficient (releaseMs, rate);
    meterCoefficient = smoothingCoefficient (meterTimeMs, rate);
}

void Compressor::updateMakeUp() noexcept
{
    // Half of what the hard-knee curve takes from an input at -12 dB.
    const float t = threshold, r = ratio;
    const float db = 0.5f * (-12.0f - ((-12.0f - t) / r + t));
    makeUpDb = db;
    makeUpGain = decibelsToGain (db);
}

void Compressor::setThreshold (float thresholdDb) noexcept
{
    if (isStatic)
        return;
    threshold = thresholdDb;
    updateMakeUp();
    state->curveChanged = true;
}

void Compressor::setRatio (float newRatio) noexcept
{
    if (isStatic)
        return;
    ratio = newRatio;
    updateMakeUp();
    state->curveChanged = true;
}

void Compressor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "compressor_static")
    {
        if (! isStatic && ! state->isLoadingState && newValue > 0.5f)
        {
            // The user froze the automatic settings: hand them to the host as
            // one edit of both parameters.
            const float t = threshold, r = ratio;
            thresholdParameter->beginChangeGesture();
            ratioParameter->beginChangeGesture();
            thresholdParameter->setValueNotifyingHost (thresholdParameter->convertTo0to1 (t));
            ratioParameter->setValueNotifyingHost (ratioParameter->convertTo0to1 (r));
            thresholdParameter->endChangeGesture();
            ratioParameter->endChangeGesture();
            state->curveChanged = true;
        }
        isStatic = newValue > 0.5f;
        return;
    }

    // In automatic mode the estimate owns the settings, except while a state loads.
    if (staticParam->load() < 0.5f && ! state->isLoadingState)
        return;

    if (parameterID == "compressor_ratio")
    {
        ratio = newValue;
        updateMakeUp();
    }
    else if (parameterID == "compressor_threshold")
    {
        threshold = newValue;
        updateMakeUp();
    }
    else if (parameterID == "compressor_knee")
    {
        knee = newValue;
        updateMakeUp();
    }
    else if (parameterID == "compressor_attack")
    {
        attackMs = newValue;
        updateCoefficients();
    }
    else if (parameterID == "compressor_release")
    {
        releaseMs = newValue;
        updateCoefficients();
    }
    else
    {
        return;
    }
    state->curveChanged = true;
}

float Compressor::levelDb (double sumOfMagnitudes, int numChannels) noexcept
{
    const double mean = sumOfMagnitudes / numChannels;
    const float level = 20.0f * std::log10 ((float) (mean + 1e-8));
    return level > -90.0f ? level : -90.0f; // NaN too
}

float Compressor::staticCurve (float level, float t, float w, float r) noexcept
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

void Compressor::measureLevels (const juce::dsp::AudioBlock<float>& block, float* levels) noexcept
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

void Compressor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const int numSamples = (int) block.getNumSamples();
    float levels[maxChunk];
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const auto chunk = block.getSubBlock ((size_t) start, (size_t) juce::jmin (maxChunk, numSamples - start));
        measureLevels (chunk, levels);
        processChunk (chunk, levels, start);
    }
}

void Compressor::processChunk (const juce::dsp::AudioBlock<float>& block, const float* inputLevels, int firstIndex) noexcept
{
    const int numChannels = (int) block.getNumChannels();
    const int numSamples = juce::jmin ((int) block.getNumSamples(), maxChunk);
    if (numChannels == 0)
        return;

    // One consistent set of settings per call.
    const float t = threshold, w = knee, r = ratio;
    const float attack = attackCoefficient, release = releaseCoefficient, meter = meterCoefficient;
    const float makeUp = makeUpGain;
    const bool speech = state->vadProbability > 0.75f;

    for (int n = 0; n < numSamples; ++n)
    {
        const float level = inputLevels[n];
        inputLevelDb = (1.0f - meter) * level + meter * inputLevelDb;

        const float reduction = level - staticCurve (level, t, w, r);
        const float a = gainReductionDb > reduction ? release : attack;
        gainReductionDb = (1.0f - a) * reduction + a * gainReductionDb;

        const float gain = decibelsToGain (-gainReductionDb);
        double compressed = 0.0;
        for (int c = 0; c < numChannels; ++c)
        {
            auto* channel = block.getChannelPointer ((size_t) c);
            channel[n] *= gain;
            compressed += std::abs (channel[n]);
            channel[n] *= makeUp;
        }
        outputLevelDb = (1.0f - meter) * levelDb (compressed, numChannels) + meter * outputLevelDb;

        if ((firstIndex + n) % 128 == 0)
        {
            exchange (state->gainReduction, gainReductionDb);
            exchange (state->inputLevel, speech ? inputLevelDb : -80.0f);
            exchange (state->outputLevel, speech ? outputLevelDb : -80.0f);
        }
    }
}
