// Cost of the loudness meters, the compressor and the loudness boost per
// second of 48 kHz stereo audio, run in the plug-in's 64-sample sub-blocks.
// "core_pct" is the share of one core that one second of audio takes.
#include "bench/engine/BenchAudio.h"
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

using ParameterHost = ParameterTreeProcessor;

template <typename Process>
void runSeconds (benchmark::State& state, Process&& process)
{
    static const auto source = BenchAudio::makeSecondOfSpeechLikeNoise (numChannels, sampleRate, 1);
    BenchAudio::runSeconds (state, source, blockSize, std::forward<Process> (process));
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
