#include "engine/equaliser/AutoEQAnalyzer.h"

#include "engine/equaliser/AutoEQFeatures.h"
#include "models/AutoEQBandNetwork.h"
#include "models/AutoEQCurveNetwork.h"
#include "models/SharedWeights.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Network output in [0, 1] to a gain between -15 dB and 0 dB. */
float outputToGain (float x) noexcept
{
    const double decibels = 15.0 * x - 15.0;
    return (float) std::pow (10.0, decibels / 20.0);
}
} // namespace

AutoEQAnalyzer::AutoEQAnalyzer (AutoEQState& s) : state (&s)
{
    stftAnalyzer.setFrameCallback ([this] (std::vector<std::vector<float>>& spectra) { analyzeFrame (spectra); });
    curveNetwork = SharedWeights::makeNetwork<AutoEQCurveNetwork>();
    bandNetwork = SharedWeights::makeNetwork<AutoEQBandNetwork>();
    staticParam = state->parameters->getRawParameterValue ("eq_static");
    AutoEQFilterBank::get(); // built here, never on the audio thread
}

AutoEQAnalyzer::~AutoEQAnalyzer() = default;

void AutoEQAnalyzer::prepare (int fftSize, int numChannels, float newFrequencyFactor)
{
    const int numBins = fftSize / 2 + 1;
    stftAnalyzer.prepare (fftSize, 0.0f, numChannels);
    history = std::make_unique<SpectralHistory> (10, numChannels);
    history->setNumBins (numBins);
    history->storePhase = false; // the analysis reads magnitudes only
    features.resize ((size_t) AutoEQFilterBank::numBands);
    meanSpectrum.resize ((size_t) numBins);
    correctionCurve.resize ((size_t) numBins, 1.0f);
    frequencyFactor = newFrequencyFactor;
    curveBlock.assign ((size_t) state->correctionCurveFifo.getBlockLength(), 1.0f);
}

void AutoEQAnalyzer::restart() noexcept
{
    curveNetwork->gru1.hiddenState.setZero();
    curveNetwork->gru2.hiddenState.setZero();
    curveNetwork->gru3.hiddenState.setZero();
    frameCount = 0;
}

void AutoEQAnalyzer::analyzeFrame (const std::vector<std::vector<float>>& spectra) noexcept
{
    if (staticParam->load (std::memory_order_relaxed) > 0.5f || ! (state->vadProbability > 0.5f))
        return;

    history->store (spectra);
    computeMeanMagnitude (history->getFrame (0), meanSpectrum);

    // Silent frames are analysed but do not count towards the first estimates.
    float sum = 0.0f;
    for (float m : meanSpectrum)
        sum += m;
    if (sum > 1e-12f && frameCount < framesNeeded)
        ++frameCount;

    computeAutoEQFeatures (meanSpectrum.data(), features.data());
    normalizeAutoEQFeatures (features.data());

    auto& curve = *curveNetwork;
    curve.forward (features.data(), sideInputs.data());
    float* o = curve.output;

    // Make-up: the curve's mean attenuation over its first 80 bands (about 95 Hz to 2.8 kHz).
    float attenuation = 0.0f;
    for (int i = 0; i < 80; ++i)
        attenuation += (float) (15.0 * (1.0 - (double) o[i]));
    const float makeUp = attenuation / 80.0f;

    correctionCurveToGains (o);
    expandBandGainsToBins (o, correctionCurve.data());

    // A push copies a whole ring block: never let it read past a shorter curve.
    const size_t copied = std::min (correctionCurve.size(), curveBlock.size());
    std::copy_n (correctionCurve.begin(), copied, curveBlock.begin());
    std::fill (curveBlock.begin() + (std::ptrdiff_t) copied, curveBlock.end(), 1.0f);
    state->correctionCurveFifo.push (curveBlock.data());

    if (frameCount < framesNeeded)
        return;

    bandNetwork->forward (curve.bottleneck);
    const float* p = bandNetwork->output;
    const float lowest[3] = { 100.0f, 300.0f, 3000.0f };
    const float span[3] = { 200.0f, 2700.0f, 5000.0f };
    const float qualitySpan[3] = { 0.5f, 7.5f, 0.5f };
    for (size_t b = 0; b < 3; ++b)
    {
        auto& estimate = bandEstimates[b];
        estimate.gain = outputToGain (p[3 * b]);
        estimate.frequency = (lowest[b] + span[b] * p[3 * b + 1]) * frequencyFactor;
        estimate.quality = 0.5f + qualitySpan[b] * p[3 * b + 2];
    }
    hasNewEstimates = true;
    makeUpDb = makeUp;
}
