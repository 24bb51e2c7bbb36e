// Cost of the voice-activity detector per second of 48 kHz stereo audio, run
// in the plug-in's 64-sample sub-blocks, alone and together with the meters,
// the compressor and the loudness boost; and of one network frame.
// "core_pct" is the share of one core that one second of audio takes.
#include "bench/engine/BenchAudio.h"
#include "engine/processor/Quelmira2AudioProcessor.h"
#include "engine/vad/VADProcessor.h"
#include "models/VADNetwork.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int numChannels = 2;

template <typename Process>
void runSeconds (benchmark::State& state, Process&& process)
{
    static const auto source = BenchAudio::makeSecondOfSpeechLikeNoise (numChannels, sampleRate, 2);
    BenchAudio::runSeconds (state, source, blockSize, std::forward<Process> (process));
}

const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels };

void vadDetector (benchmark::State& state)
{
    VADProcessor vad;
    vad.prepare (processSpec);
    runSeconds (state, [&] (const auto& context) {
        vad.process (context);
        benchmark::DoNotOptimize (vad.analyzer.probability);
    });
}

/** One analysis frame through the network (about 94 per second at 48 kHz). */
void vadNetworkFrame (benchmark::State& state)
{
    VADNetwork network;
    network.reset();
    std::mt19937 random (3);
    std::uniform_real_distribution<float> feature (0.0f, 1.2f);
    std::vector<float> frames (48 * 64);
    for (auto& value : frames)
        value = feature (random);

    size_t frame = 0;
    for (auto _ : state)
    {
        network.forward (frames.data() + 48 * (frame++ % 64));
        benchmark::DoNotOptimize (network.output);
    }
}

/** The plug-in's detector, input meter, compressor, loudness boost and output
    meter on speech, as processSubBlock runs them (without noise reduction and
    equaliser): the part of the chain that has to stay within 1 % of a core. */
void vadWithDynamics (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Quelmira2AudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.parameters.getParameter ("loudness_static")->setValueNotifyingHost (0.0f);
    auto& shared = processor.sharedState;

    runSeconds (state, [&] (const auto& context) {
        processor.vadProcessor.process (context);
        // Speech all the time, so both meters and both estimators always run.
        shared.compressorState.vadProbability = 1.0f;
        shared.limiterState.vadProbability = 1.0f;
        processor.inputLoudnessMeter.process (context);
        processor.compressorProcessor.process (context);
        processor.limiterProcessor.process (context);
        processor.outputLoudnessMeter.process (context);
        shared.limiterState.outputLoudness = processor.outputLoudnessMeter.getShortTermLoudness();
        benchmark::DoNotOptimize (processor.vadProcessor.analyzer.probability);
    });
}
} // namespace

BENCHMARK (vadDetector)->Unit (benchmark::kMicrosecond);
BENCHMARK (vadNetworkFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (vadWithDynamics)->Unit (benchmark::kMicrosecond);
