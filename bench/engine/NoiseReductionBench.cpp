// Cost of the noise reduction: one network frame, the whole stage per second
// of 48 kHz stereo audio in the plug-in's 64-sample sub-blocks ("core_pct" is
// the share of one core that one second of audio takes), and the preparation,
// which decodes the network's 11 million characters of weight text again.
#include "tests/support/ParameterTreeProcessor.h"
#include "engine/noise_reduction/LogSpectralGain.h"
#include "engine/noise_reduction/NoiseReductionProcessor.h"
#include "engine/processor/ParameterLayout.h"
#include "models/NoiseReductionNetwork.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int numChannels = 2;
const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels };

/** One second of speech-like stereo noise: 5 syllables per second. */
juce::AudioBuffer<float> makeSecondOfAudio()
{
    juce::AudioBuffer<float> audio (numChannels, (int) sampleRate);
    std::mt19937 random (1);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double envelope = std::pow (std::sin (juce::MathConstants<double>::pi * 5.0 * i / sampleRate), 2.0);
        for (int c = 0; c < numChannels; ++c)
            audio.setSample (c, i, (float) envelope * noise (random) + 0.001f * noise (random));
    }
    return audio;
}

using ParameterHost = ParameterTreeProcessor;

/** One frame of the network on typical features. */
void networkForward (benchmark::State& state)
{
    NoiseReductionNetwork network;
    std::vector<float> bands (256);
    std::mt19937 random (2);
    std::uniform_real_distribution<float> feature (0.2f, 0.8f);
    for (auto& value : bands)
        value = feature (random);

    for (auto _ : state)
    {
        network.forward (bands.data());
        benchmark::DoNotOptimize (network.output.data());
    }
}

/** The whole stage, active on every frame (no silence, amount at its default). */
void stagePerSecond (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ParameterHost host;
    NoiseReductionState record;
    record.parameters = &host.parameters;
    NoiseReductionProcessor stage (record);
    stage.prepare (processSpec);

    static const auto source = makeSecondOfAudio();
    juce::AudioBuffer<float> block (numChannels, blockSize);
    std::vector<float> drained (NoiseReductionState::spectrumBins);
    for (auto _ : state)
    {
        for (int offset = 0; offset < source.getNumSamples(); offset += blockSize)
        {
            for (int c = 0; c < numChannels; ++c)
                block.copyFrom (c, 0, source, c, offset, blockSize);
            juce::dsp::AudioBlock<float> audio (block);
            stage.process (juce::dsp::ProcessContextReplacing<float> (audio));

            // The editor's share: keep the rings from filling up.
            record.inputSpectrumFifo.pop (drained.data());
            record.outputSpectrumFifo.pop (drained.data());
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.counters["core_pct"] = benchmark::Counter ((double) state.iterations() / 100.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Network construction alone: 424 tensors, 11,130,500 characters decoded. */
void networkBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        NoiseReductionNetwork network;
        benchmark::DoNotOptimize (network.output.data());
    }
}

/** What every prepareToPlay costs the module: STFT set-up and network rebuild. */
void stagePrepare (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ParameterHost host;
    NoiseReductionState record;
    record.parameters = &host.parameters;
    NoiseReductionProcessor stage (record);

    for (auto _ : state)
    {
        stage.prepare (processSpec);
        benchmark::DoNotOptimize (stage.latency);
    }
}

/** The gain table's one-off cost (first module of the process): 4096 gains. */
void gainTableBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::dsp::LookupTableTransform<float> table ([] (float snrDb) { return NoiseReduction::lsaGain (snrDb); },
                                                      -60.0f, 40.0f, 4096);
        benchmark::DoNotOptimize (table.processSample (0.0f));
    }
}
} // namespace

BENCHMARK (networkForward)->Unit (benchmark::kMicrosecond);
BENCHMARK (stagePerSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (networkBuild)->Unit (benchmark::kMillisecond);
BENCHMARK (stagePrepare)->Unit (benchmark::kMillisecond);
BENCHMARK (gainTableBuild)->Unit (benchmark::kMillisecond);
