#include "engine/noise_reduction/NoiseReductionProcessor.h"

#include "engine/processor/FftSizes.h"

NoiseReductionProcessor::NoiseReductionProcessor (NoiseReductionState& s) : state (&s) {}

void NoiseReductionProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    const int fftSize = FftSizes::forSampleRate (spec.sampleRate).noiseReduction;
    state->inputSpectrumFifo.reset (2, NoiseReductionState::spectrumBins);
    state->outputSpectrumFifo.reset (2, NoiseReductionState::spectrumBins);
    state->removedSpectrumFifo.reset (2, NoiseReductionState::spectrumBins);
    state->gainFifo.reset (5, NoiseReductionState::spectrumBins);
    state->sampleRate = (float) spec.sampleRate;
    state->fftSize = (float) fftSize;

    delayLine.setSize ((int) spec.numChannels, fftSize);
    reset();
    latency = fftSize;
}

void NoiseReductionProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (state->resetRequested)
    {
        reset();
        state->resetRequested = false;
    }

    auto& block = context.getOutputBlock();
    const int length = delayLine.getNumSamples();
    if (length == 0)
        return;

    const int channels = juce::jmin ((int) block.getNumChannels(), delayLine.getNumChannels());
    int position = delayPosition;
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            float* line = delayLine.getWritePointer (c);
            float* sample = block.getChannelPointer ((size_t) c) + i;
            std::swap (line[position], *sample);
        }
        position = position + 1 < length ? position + 1 : 0;
    }
    delayPosition = position;
}

void NoiseReductionProcessor::reset()
{
    delayLine.clear();
    delayPosition = 0;
}
