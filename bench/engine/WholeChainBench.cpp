// The whole plug-in below the VST3 wrapper: voice activity, meters, noise
// reduction, compressor, automatic EQ and loudness boost, as the host drives
// them. Cost per second of audio ("core_pct": the share of one core that one
// second of audio takes) at 44.1, 48 and 96 kHz, mono and stereo, in host
// blocks of 64, 512 and 2048 samples; the preparation; and the memory one
// prepared instance holds.
//
// The voice detector is held at "speech" so that every speech-gated path runs
// (meters, estimates, automatic EQ analysis): the busiest steady state.
#include "bench/engine/BenchAudio.h"
#include "engine/processor/Quelmira2AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#include <malloc.h>
#define QUELMIRA_HAS_MALLINFO2 1
#endif

namespace
{
/** One second of a voice-like signal: harmonics of 140 Hz with a syllable
    envelope and a little noise, different on each channel. */
juce::AudioBuffer<float> makeSecondOfAudio (int channels, double rate)
{
    juce::AudioBuffer<float> audio (channels, (int) rate);
    std::mt19937 random (1);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    const double pi = juce::MathConstants<double>::pi;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double t = (double) i / rate;
            double v = 0.0;
            for (int h = 1; h * 140.0 < 4000.0; ++h)
                v += std::sin (2.0 * pi * 140.0 * h * t + 0.3 * h + c) / h;
            const double envelope = 0.55 + 0.45 * std::sin (2.0 * pi * 4.0 * t);
            audio.setSample (c, i, (float) (0.12 * envelope * v) + noise (random));
        }
    return audio;
}

std::unique_ptr<Quelmira2AudioProcessor> makePrepared (int channels, double rate, int blockSize)
{
    auto processor = std::make_unique<Quelmira2AudioProcessor>();
    processor->setPlayConfigDetails (channels, channels, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

/** Arguments: sample rate, channels, host block size. */
void chainPerSecond (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto channels = (int) state.range (1);
    const auto blockSize = (int) state.range (2);

    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = makePrepared (channels, rate, blockSize);
    processor->vadProcessor.probabilityOverride = 1.0f;

    const auto source = makeSecondOfAudio (channels, rate);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    auto& nrState = processor->sharedState.noiseReductionState;
    std::vector<float> drained ((size_t) NoiseReductionState::spectrumBins);

    auto runSecond = [&] {
        for (int offset = 0; offset + blockSize <= source.getNumSamples(); offset += blockSize)
        {
            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, source, c, offset, blockSize);
            processor->processBlock (block, midi);
        }
        // The editor's share: keep the rings from filling up.
        while (nrState.inputSpectrumFifo.pop (drained.data()))
        {
        }
        while (nrState.outputSpectrumFifo.pop (drained.data()))
        {
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
    };

    runSecond(); // first frames size the networks' work buffers
    for (auto _ : state)
        runSecond();

    // Whole blocks only: the audio per iteration is slightly under a second.
    const double secondsPerIteration = (double) (source.getNumSamples() / blockSize * blockSize) / rate;
    state.counters["core_pct"] = benchmark::Counter ((double) state.iterations() * secondsPerIteration / 100.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Construction and first preparation, as a host does when it inserts the plug-in. */
void constructAndPrepare (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        auto processor = makePrepared (2, rate, 512);
        benchmark::DoNotOptimize (processor.get());
    }
}

/** A second preparation of a live instance (a rate change): the networks are rebuilt. */
void prepareAgain (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = makePrepared (2, 48000.0, 512);
    for (auto _ : state)
        processor->prepareToPlay (rate, 512);
}

/** Bytes the heap has handed out and not taken back (0 where unknown). Unlike
    the resident size it does not depend on what earlier benchmarks freed. */
double heapBytesInUse()
{
#if defined(QUELMIRA_HAS_MALLINFO2)
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
#else
    return 0.0;
#endif
}

/** Memory gained per instance while eight stereo instances are constructed,
    prepared at 48 kHz and run for a second each: heap in use, and resident
    size (meaningful only when this benchmark runs alone in its process, since
    memory that earlier benchmarks freed is reused without growing it). */
void memoryPerInstance (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto source = makeSecondOfAudio (2, 48000.0);
    constexpr int instances = 8;
    double perInstance = 0.0, heapPerInstance = 0.0;
    for (auto _ : state)
    {
        // One instance first, so that process-wide one-time costs (the gain
        // table, the look-and-feel, code pages) are not counted.
        auto first = makePrepared (2, 48000.0, 512);
        const double before = BenchAudio::residentBytes();
        const double heapBefore = heapBytesInUse();
        std::vector<std::unique_ptr<Quelmira2AudioProcessor>> processors;
        for (int i = 0; i < instances; ++i)
        {
            processors.push_back (makePrepared (2, 48000.0, 512));
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            for (int offset = 0; offset + 512 <= source.getNumSamples(); offset += 512)
            {
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, source, c, offset, 512);
                processors.back()->processBlock (block, midi);
            }
        }
        perInstance = (BenchAudio::residentBytes() - before) / instances;
        heapPerInstance = (heapBytesInUse() - heapBefore) / instances;
    }
    state.counters["MB_per_instance"] = perInstance / (1024.0 * 1024.0);
    state.counters["heap_MB_per_instance"] = heapPerInstance / (1024.0 * 1024.0);
}
} // namespace

BENCHMARK (chainPerSecond)
    ->ArgNames ({ "rate", "ch", "block" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 1, 2 }, { 64, 512, 2048 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (constructAndPrepare)->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (prepareAgain)->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (memoryPerInstance)->Iterations (1)->Unit (benchmark::kMillisecond);
