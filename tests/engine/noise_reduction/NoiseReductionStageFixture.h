#pragma once

#include "tests/support/ParameterTreeProcessor.h"
#include "engine/noise_reduction/NoiseReductionProcessor.h"
#include "engine/processor/ParameterLayout.h"
#include "tests/models/HandMadeNoiseWeights.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <random>
#include <vector>

using NoiseStageParameters = ParameterTreeProcessor;

/** One noise-reduction module with its own record, bound to a parameter tree. */
struct NoiseStage
{
    explicit NoiseStage (juce::AudioProcessorValueTreeState& tree)
    {
        record.parameters = &tree;
        module = std::make_unique<NoiseReductionProcessor> (record);
    }

    void prepare (double sampleRate, int numChannels = 2, int maxBlockSize = 64)
    {
        module->prepare ({ sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) numChannels });
        blockSize = maxBlockSize;
    }

    /** Runs the buffer through in blocks, in place; after each block every
        record ring is drained into the lists below. */
    void process (juce::AudioBuffer<float>& buffer)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int length = std::min (blockSize, buffer.getNumSamples() - start);
            juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(),
                                                (size_t) start, (size_t) length);
            module->process (juce::dsp::ProcessContextReplacing<float> (block));
            drain (record.inputSpectrumFifo, inputSpectra);
            drain (record.outputSpectrumFifo, outputSpectra);
            drain (record.removedSpectrumFifo, removedSpectra);
            drain (record.gainFifo, gains);
        }
    }

    /** Replaces the compiled-in network by one built from a hand-made set. */
    void useNetwork (HandMadeNoiseWeights& weights)
    {
        module->filterProcessor.network = std::make_unique<NoiseReductionNetwork> (weights.list());
    }

    static void drain (BlockFifo& fifo, std::vector<std::vector<float>>& into)
    {
        std::vector<float> block ((size_t) fifo.getBlockLength());
        while (fifo.pop (block.data()))
            into.push_back (block);
    }

    NoiseReductionState record;
    std::unique_ptr<NoiseReductionProcessor> module;
    int blockSize = 64;
    std::vector<std::vector<float>> inputSpectra, outputSpectra, removedSpectra, gains;
};

class NoiseStageTest : public ::testing::Test
{
protected:
    void set (const char* id, float value)
    {
        auto* parameter = tree.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    static juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, unsigned seed = 1)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, uniform (generator));
        return buffer;
    }

    /** Largest |output[t] - input[t - delay]| over t from delay on, all channels,
        and whether the first delay samples are (near) zero. */
    static float delayedDifference (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                    int delay)
    {
        float worst = 0.0f;
        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int t = 0; t < output.getNumSamples(); ++t)
            {
                const float expected = t >= delay ? input.getSample (c, t - delay) : 0.0f;
                worst = std::max (worst, std::abs (output.getSample (c, t) - expected));
            }
        return worst;
    }

    NoiseStageParameters tree;
};
