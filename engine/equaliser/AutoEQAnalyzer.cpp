#include "engine/equaliser/AutoEQAnalyzer.h"

#include "engine/equaliser/AutoEQFeatures.h"
#include "engine/processor/Gates.h"
#include "models/AutoEQBandNetwork.h"
#include "models/AutoEQCurveNetwork.h"
#include "models/SharedWeights.h"

#include <algorithm>
#include <cmath>

namespace
{
using Param = ParameterLayout::Param;

/** Network output in [0, 1] to a gain between the band gain parameter's
    lowest value and 0 dB. */
float outputToGain (float x) noexcept
{
    const double lowest = ParameterLayout::row (Param::eqBand1Gain).start;
    const double decibels = -lowest * x + lowest;
    return (float) std::pow (10.0, decibels / 20.0);
}

/** Network output in [0, 1] to a value within a parameter's range. */
float outputToRange (float x, Param p) noexcept
{
    const auto& r = ParameterLayout::row (p);
    return r.start + (r.end - r.start) * x;
}

constexpr Param frequencyOfBand[3] { Param::eqBand1Frequency, Param::eqBand2Frequency, Param::eqBand3Frequency };
constexpr Param qualityOfBand[3] { Param::eqBand1Quality, Param::eqBand2Quality, Param::eqBand3Quality };
} // namespace

AutoEQAnalyzer::AutoEQAnalyzer (AutoEQState& s) : state (&s), staticParameter (*s.parameters, Param::eqStatic)
{
    stftAnalyzer.setFrameCallback ([this] (std::vector<std::vector<float>>& spectra) { analyzeFrame (spectra); });
    curveNetwork = SharedWeights::makeNetwork<AutoEQCurveNetwork>();
    bandNetwork = SharedWeights::makeNetwork<AutoEQBandNetwork>();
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
    if (staticParameter.isOn() || ! (state->vadProbability > SpeechGate::analysis))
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
    for (size_t b = 0; b < 3; ++b)
    {
        auto& estimate = bandEstimates[b];
        estimate.gain = outputToGain (p[3 * b]);
        estimate.frequency = outputToRange (p[3 * b + 1], frequencyOfBand[b]) * frequencyFactor;
        estimate.quality = outputToRange (p[3 * b + 2], qualityOfBand[b]);
    }
    hasNewEstimates = true;
    makeUpDb = makeUp;
}
