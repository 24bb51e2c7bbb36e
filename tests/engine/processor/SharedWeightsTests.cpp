// Instances in one process read one copy of the network weights, yet each keeps
// its own history: what one instance hears never reaches another's output.

#include "engine/processor/Quelmira2AudioProcessor.h"
#include "models/AutoEQCurveNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A voiced, noisy test signal; seed changes pitch, envelope and noise. */
juce::AudioBuffer<float> voice (int seconds, unsigned seed)
{
    juce::AudioBuffer<float> audio (2, seconds * (int) rate);
    std::mt19937 random (seed);
    // The Gaussian noise has a standard deviation of 0.02, on top of a tone that peaks at 0.15.
    std::normal_distribution<float> noise (0.0f, 0.02f);
    const double pi = juce::MathConstants<double>::pi, pitch = 100.0 + 40.0 * seed;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double t = (double) i / rate;
            const double envelope = 0.5 + 0.5 * std::sin (2.0 * pi * (2.0 + seed) * t);
            audio.setSample (c, i, (float) (0.15 * envelope * std::sin (2.0 * pi * pitch * t + c)) + noise (random));
        }
    return audio;
}

// Each instance is configured as stereo at 48 kHz with 512-sample blocks before prepareToPlay, so
// it has the layout that prepareToPlay sizes for.
std::unique_ptr<Quelmira2AudioProcessor> makeInstance()
{
    auto processor = std::make_unique<Quelmira2AudioProcessor>();
    processor->setPlayConfigDetails (2, 2, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    // Every speech-gated path (automatic EQ networks included) runs.
    processor->vadProcessor.probabilityOverride = 1.0f;
    // The value is normalized, so 0 puts the eq_static switch at its lowest setting.
    processor->parameters.getParameter ("eq_static")->setValueNotifyingHost (0.0f);
    return processor;
}

void processBlockAt (Quelmira2AudioProcessor& processor, juce::AudioBuffer<float>& audio, int offset)
{
    // This buffer refers to the caller's channel pointers starting at offset, so processBlock
    // writes its output in place in audio.
    juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, offset, blockSize);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

// Renders a copy of the input through a fresh instance. With 3 s there are 144000 samples, which
// is 281 full blocks; the last 128 samples are never processed and stay equal to the input.
juce::AudioBuffer<float> renderAlone (const juce::AudioBuffer<float>& input)
{
    auto processor = makeInstance();
    auto audio = input;
    for (int offset = 0; offset + blockSize <= audio.getNumSamples(); offset += blockSize)
        processBlockAt (*processor, audio, offset);
    return audio;
}

// Uses a bitwise comparison, so even a one-ulp difference counts as different; only channels 0 and
// 1 are compared.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (SharedWeights, InstancesShareWeightsButNotHistory)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto inputA = voice (3, 1), inputB = voice (3, 2);
    // Each reference run uses its own fresh instance, so nothing else can touch its history.
    const auto aloneA = renderAlone (inputA);
    const auto aloneB = renderAlone (inputB);

    auto a = makeInstance();
    auto b = makeInstance();
    const auto& networkA = *a->noiseReductionProcessor.filterProcessor.network;
    const auto& networkB = *b->noiseReductionProcessor.filterProcessor.network;
    // isSharedWith confirms that the two instances point at one set of weights for the noise
    // reduction, VAD and automatic EQ networks.
    EXPECT_TRUE (networkA.block7.outputConv.kernels.isSharedWith (networkB.block7.outputConv.kernels));
    EXPECT_TRUE (a->vadProcessor.analyzer.network->inputConv.kernels.isSharedWith (
        b->vadProcessor.analyzer.network->inputConv.kernels));
    EXPECT_TRUE (a->autoEQProcessor.analyzer.curveNetwork->gru2.recurrentKernel.isSharedWith (
        b->autoEQProcessor.analyzer.curveNetwork->gru2.recurrentKernel));

    // Interleaved block by block, as two tracks of one host would run.
    auto together = inputA, togetherB = inputB;
    // Alternating a and b block by block lets any state leaking through the shared weights show up
    // as a difference from the solo renders.
    for (int offset = 0; offset + blockSize <= together.getNumSamples(); offset += blockSize)
    {
        processBlockAt (*a, together, offset);
        processBlockAt (*b, togetherB, offset);
    }
    EXPECT_TRUE (identical (together, aloneA));
    EXPECT_TRUE (identical (togetherB, aloneB));
    EXPECT_FALSE (identical (aloneA, aloneB)); // the inputs did reach the outputs
}
