#include "engine/noise_reduction/NoiseReductionProcessor.h"

#include "engine/noise_reduction/LogSpectralGain.h"
#include "engine/processor/FftSizes.h"
#include "models/SharedWeights.h"

#include <algorithm>

NoiseReductionProcessor::NoiseReductionProcessor (NoiseReductionState& s) : state (&s), filterProcessor (s) {}

void NoiseReductionProcessor::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const int fftSize = FftSizes::forSampleRate (processSpec.sampleRate).noiseReduction;
    const int channels = juce::jlimit (1, maxChannels, (int) processSpec.numChannels);
    maxBlockSize = juce::jmax (1, (int) processSpec.maximumBlockSize);

    filterProcessor.prepare (fftSize, 0.5f, channels, maxBlockSize);

    filterProcessor.networkInput.assign (NoiseReduction::numBands, 0.0f);
    filterProcessor.binGains.assign (NoiseReduction::numBins, 0.0f);
    filterProcessor.magnitudes.assign (NoiseReduction::numBins, 0.0f);
    filterProcessor.removedSpectrum.assign (NoiseReduction::numBins, 0.0f);

    // The old network goes only once the new one is complete.
    auto network = SharedWeights::makeNetwork<NoiseReductionNetwork>();
    network->reset();
    filterProcessor.network = std::move (network);

    state->inputSpectrumFifo.reset (2, NoiseReductionState::spectrumBins);
    state->outputSpectrumFifo.reset (2, NoiseReductionState::spectrumBins);
    state->removedSpectrumFifo.reset (2, NoiseReductionState::spectrumBins);
    state->gainFifo.reset (5, NoiseReductionState::spectrumBins);
    state->sampleRate = (float) processSpec.sampleRate;
    state->fftSize = (float) fftSize;
    latency = fftSize;
}

void NoiseReductionProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (state->resetRequested)
    {
        reset();
        state->resetRequested = false;
    }

    const int numChannels = filterProcessor.numChannels;
    auto& block = context.getOutputBlock();
    if (filterProcessor.outputFifo == nullptr || (int) block.getNumChannels() < numChannels)
        return; // not prepared for this block

    float* channels[maxChannels] {};
    const int numSamples = (int) block.getNumSamples();

    // The output FIFO is sized for blocks up to the prepared maximum.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, numSamples - start);
        for (int c = 0; c < numChannels; ++c)
            channels[c] = block.getChannelPointer ((size_t) c) + start;

        filterProcessor.analyzer.pushSamples (channels, length);
        filterProcessor.readOutput (channels, length);
    }
}

void NoiseReductionProcessor::reset()
{
    if (filterProcessor.network != nullptr)
        filterProcessor.network->reset();
    std::fill (filterProcessor.binGains.begin(), filterProcessor.binGains.end(), 0.0f);
    filterProcessor.silentFrames = 0;
}
