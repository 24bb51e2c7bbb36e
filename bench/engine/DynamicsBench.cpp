// Cost of the loudness meters, the compressor and the loudness boost per
// second of 48 kHz stereo audio, run in the plug-in's 64-sample sub-blocks.
// "core_pct" is the share of one core that one second of audio takes.
#include "tests/support/ParameterTreeProcessor.h"
#include "engine/compressor/CompressorProcessor.h"
#include "engine/loudness/LUFSProcessor.h"
#include "engine/loudness_boost/LimiterProcessor.h"
#include "engine/processor/ParameterLayout.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int numChannels = 2;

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
            audio.setSample (c, i, (float) envelope * noise (random));
    }
    return audio;
}

using ParameterHost = ParameterTreeProcessor;

/** Runs one second of audio through process in sub-blocks per iteration. */
template <typename Process>
void runSeconds (benchmark::State& state, Process&& process)
{
    static const auto source = makeSecondOfAudio();
    juce::AudioBuffer<float> block (numChannels, blockSize);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int offset = 0; offset < source.getNumSamples(); offset += blockSize)
        {
            for (int c = 0; c < numChannels; ++c)
                block.copyFrom (c, 0, source, c, offset, blockSize);
            juce::dsp::AudioBlock<float> audio (block);
            process (juce::dsp::ProcessContextReplacing<float> (audio));
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Each iteration is one second of audio.
    state.counters["core_pct"] = 100.0 * elapsed.count() / (double) state.iterations();
}

const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels };

void loudnessMeter (benchmark::State& state)
{
    LUFSProcessor meter;
    meter.prepare (processSpec);
    runSeconds (state, [&] (const auto& context) {
        meter.process (context);
        benchmark::DoNotOptimize (meter.getShortTermLoudness());
    });
}

void compressorAutomatic (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ParameterHost host;
    CompressorState record;
    record.parameters = &host.parameters;
    record.vadProbability = 1.0f; // estimating all the time: the costliest case
    CompressorProcessor compressor (record);
    compressor.prepare (processSpec);
    runSeconds (state, [&] (const auto& context) { compressor.process (context); });
}

void loudnessBoostAutomatic (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ParameterHost host;
    host.parameters.getParameter ("loudness_static")->setValueNotifyingHost (0.0f);
    LimiterState record;
    record.parameters = &host.parameters;
    record.vadProbability = 1.0f;
    record.outputLoudness = -24.0f;
    LimiterProcessor boost (record);
    boost.prepare (processSpec);
    runSeconds (state, [&] (const auto& context) { boost.process (context); });
}

/** Input meter, compressor, loudness boost and output meter, as the plug-in runs them on speech. */
void allDynamics (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ParameterHost host;
    host.parameters.getParameter ("loudness_static")->setValueNotifyingHost (0.0f);
    CompressorState compressorRecord;
    LimiterState limiterRecord;
    compressorRecord.parameters = limiterRecord.parameters = &host.parameters;
    compressorRecord.vadProbability = 1.0f;
    limiterRecord.vadProbability = 1.0f;
    LUFSProcessor input, output;
    CompressorProcessor compressor (compressorRecord);
    LimiterProcessor boost (limiterRecord);
    for (juce::dsp::ProcessorBase* module :
         std::initializer_list<juce::dsp::ProcessorBase*> { &boost, &compressor, &input, &output })
        module->prepare (processSpec);

    runSeconds (state, [&] (const auto& context) {
        input.process (context);
        compressor.process (context);
        boost.process (context);
        output.process (context);
        limiterRecord.outputLoudness = output.getShortTermLoudness();
    });
}
} // namespace

BENCHMARK (loudnessMeter)->Unit (benchmark::kMicrosecond);
BENCHMARK (compressorAutomatic)->Unit (benchmark::kMicrosecond);
BENCHMARK (loudnessBoostAutomatic)->Unit (benchmark::kMicrosecond);
BENCHMARK (allDynamics)->Unit (benchmark::kMicrosecond);
