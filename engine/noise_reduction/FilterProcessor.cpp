#include "engine/noise_reduction/FilterProcessor.h"

#include "engine/noise_reduction/LogSpectralGain.h"

#include <algorithm>
#include <cmath>

namespace NoiseReduction
{
namespace
{
    // Band values are ln of the band's mean magnitude, floored here (about
    // -122 dB) and mapped to [0, ...) by (v + 14) / 14.
    constexpr float logFloor = -14.0f;

    // Bins 0, 1 and 2 (DC and the lowest rumble) are always held at the floor.
    constexpr int numMutedBins = 3;

    void push (BlockFifo& fifo, const std::vector<float>& block) noexcept
    {
        // A full ring means the editor is not keeping up: the frame is dropped.
        [[maybe_unused]] const bool stored = fifo.push (block.data());
    }
} // namespace

FilterProcessor::FilterProcessor (NoiseReductionState& stateToUse)
    : amountParameter (*stateToUse.parameters, ParameterLayout::Param::noiseReduction),
      bypassParameter (*stateToUse.parameters, ParameterLayout::Param::bypass),
      enabledParameter (*stateToUse.parameters, ParameterLayout::Param::noiseReductionEnabled),
      state (&stateToUse)
{ // Only magnitudes are scaled: resynthesis keeps each bin's own phase
    // without computing it.
    magnitudeOnly = true;

    // Built here, off the audio thread, so no frame ever waits for it.
    getLsaGainTable();
}

void FilterProcessor::prepare (int fftSize, float overlap, int numChannelsToUse, int maxBlockSize)
{
    STFTProcessor<float>::prepare (fftSize, overlap, numChannelsToUse, maxBlockSize);
    networkInput.assign ((size_t) numBands, 0.0f);
    binGains.assign ((size_t) numBins, 0.0f);
    magnitudes.assign ((size_t) numBins, 0.0f);
    removedSpectrum.assign ((size_t) numBins, 0.0f);
}

void FilterProcessor::reset() noexcept
{
    if (network != nullptr)
        network->reset();
    std::fill (binGains.begin(), binGains.end(), 0.0f);
    silentFrames = 0;
}

float FilterProcessor::frameEnergy() const noexcept
{
    // Sum of squared magnitudes of bins 0 .. 333, averaged over the channels.
    const auto& frame = history->getFrame (0);
    float energy = 0.0f;
    for (const auto& channel : frame)
        for (int k = 0; k < numBins; ++k)
            energy += channel.magnitude[(size_t) k] * channel.magnitude[(size_t) k];
    return energy / (float) frame.size();
}

void FilterProcessor::applyGains (float floor) noexcept
{
    // The region above the bands follows the top band. Its mean gain is 1 when
    // every gain is 1 and never below the floor, so a neutral mask stays
    // neutral over the whole spectrum and the amount bounds the attenuation
    // everywhere.
    const int topBand = numBands - 1;
    const int firstTopBin = firstBinOfBand (topBand);
    float topSum = 0.0f;
    for (int k = firstTopBin; k < numBins; ++k)
        topSum += binGains[(size_t) k];
    const float aboveBandsGain = juce::jlimit (floor, 1.0f, topSum / (float) binsInBand (topBand));

    for (auto& channel : history->getFrame (0))
    {
        for (int k = 0; k < numBins; ++k)
            channel.magnitude[(size_t) k] *= binGains[(size_t) k];
        for (int k = numBins; k < channel.numBins; ++k)
            channel.magnitude[(size_t) k] *= aboveBandsGain;
    }
}

/*  One frame:
    1. mean magnitude over channels of bins 0 .. 333; count silent frames;
    2. idle (ten silent frames, amount 0, or module off): network reset, gains 0;
       active: band means -> ln, floored -> network -> log-spectral band gains -> bins;
    3. bins 0 .. 2 to 0, every gain to the power e, then floored at 10^(-amount / 20);
    4. publish input spectrum, gains and input energy;
    5. unless bypassed or off, scale the magnitudes;
    6. publish output energy, output spectrum and removed spectrum.
*/
void FilterProcessor::processSpectrum()
{
    const float amount = amountParameter.get();
    const bool enabled = enabledParameter.isOn();
    const bool bypassed = bypassParameter.isOn();
    const auto& frame = history->getFrame (0);

    computeMeanMagnitude (frame, magnitudes);

    float sum = 0.0f;
    for (const float m : magnitudes)
        sum += m;
    silentFrames = (double) sum < 1.0e-12 ? silentFrames + 1 : 0;

    const bool idle = silentFrames >= silentFrameLimit || amount == 0.0f || ! enabled || network == nullptr;
    if (idle)
    {
        // Held at the limit: one frame with signal is enough to wake up, and
        // the network then starts from a clean history.
        silentFrames = silentFrameLimit;
        if (network != nullptr)
            network->reset();
        std::fill (binGains.begin(), binGains.end(), 0.0f);
    }
    else
    {
        for (int band = 0; band < numBands; ++band)
        {
            const int first = firstBinOfBand (band);
            const int count = binsInBand (band);
            float bandSum = 0.0f;
            for (int k = first; k < first + count; ++k)
                bandSum += magnitudes[(size_t) k];

            // v = ln(mean), floored; NaN and both infinities count as no signal.
            float v = std::log (bandSum / (float) count);
            if (! (v >= logFloor) || ! std::isfinite (v))
                v = logFloor;
            networkInput[(size_t) band] = (v - logFloor) / -logFloor;
        }

        network->forward (networkInput.data());
        probabilitiesToBinGains (network->output.data(), binGains.data());
    }

    std::fill_n (binGains.begin(), numMutedBins, 0.0f);

    // g := g^e; e = 2.7478018 for the fixed strength of 60.
    const float exponent = std::exp (std::log ((gainStrength + 50.0f) / 150.0f) / 0.19f) * 11.5f + 0.5f;
    const float floor = amount < 60.0f ? std::pow (10.0f, -amount / 20.0f) : 0.0f;
    for (auto& gain : binGains)
        gain = std::max (std::pow (gain, exponent), floor);

    if (enabled)
        push (state->inputSpectrumFifo, magnitudes);
    std::copy (magnitudes.begin(), magnitudes.end(), removedSpectrum.begin());
    if (enabled)
        push (state->gainFifo, binGains);
    state->inputEnergy.exchange (frameEnergy(), std::memory_order_relaxed);

    if (enabled && ! bypassed)
        applyGains (floor);

    state->outputEnergy.exchange (frameEnergy(), std::memory_order_relaxed);
    computeMeanMagnitude (frame, magnitudes);
    if (enabled)
        push (state->outputSpectrumFifo, magnitudes);
    for (int k = 0; k < numBins; ++k)
        removedSpectrum[(size_t) k] -= magnitudes[(size_t) k];
    if (enabled)
        push (state->removedSpectrumFifo, removedSpectrum);
}
} // namespace NoiseReduction
