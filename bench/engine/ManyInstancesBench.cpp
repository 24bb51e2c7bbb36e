// Many plug-in instances in one process, as on every dialogue track of a mix:
// N prepared stereo instances at 48 kHz, block 512, each processed on a thread
// of its own (as a host spreads tracks over its audio threads), all at once.
// Reports the CPU time each instance takes per second of audio ("core_pct",
// from the threads' own CPU clocks, so waiting for a core does not count) and
// the resident memory each instance adds. Run each instance count in its own
// process for the memory figure (bench/many_instances_report.py does).
#include "bench/engine/BenchAudio.h"
#include "engine/processor/Quelmira2AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

/** One second of a voice-like signal, different for each instance. */
juce::AudioBuffer<float> makeSecondOfVoice (unsigned seed)
{
    juce::AudioBuffer<float> audio (channels, (int) rate);
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    const double pi = juce::MathConstants<double>::pi;
    const double pitch = 110.0 + 7.0 * (seed % 16);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double t = (double) i / rate;
            double v = 0.0;
            for (int h = 1; h * pitch < 4000.0; ++h)
                v += std::sin (2.0 * pi * pitch * h * t + 0.3 * h + c) / h;
            const double envelope = 0.55 + 0.45 * std::sin (2.0 * pi * 4.0 * t + seed);
            audio.setSample (c, i, (float) (0.12 * envelope * v) + noise (random));
        }
    return audio;
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

struct Track
{
    explicit Track (unsigned seed) : source (makeSecondOfVoice (seed)), block (channels, blockSize)
    {
        processor.setPlayConfigDetails (channels, channels, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        processor.vadProcessor.probabilityOverride = 1.0f; // every speech-gated path runs
    }

    void runSecond()
    {
        for (int offset = 0; offset + blockSize <= source.getNumSamples(); offset += blockSize)
        {
            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, source, c, offset, blockSize);
            processor.processBlock (block, midi);
        }
        auto& nr = processor.sharedState.noiseReductionState;
        std::vector<float> drained ((size_t) NoiseReductionState::spectrumBins);
        while (nr.inputSpectrumFifo.pop (drained.data()))
        {
        }
        while (nr.outputSpectrumFifo.pop (drained.data()))
        {
        }
    }

    Quelmira2AudioProcessor processor;
    juce::AudioBuffer<float> source, block;
    juce::MidiBuffer midi;
};

/** Argument: instance count. Each iteration runs every instance for `seconds`
    of audio on its own thread. */
void manyInstances (benchmark::State& state)
{
    const int instances = (int) state.range (0);
    constexpr int seconds = 4;
    juce::ScopedJuceInitialiser_GUI juce;

    // One instance first, so that process-wide one-time costs are not counted
    // as what an instance adds.
    auto first = std::make_unique<Track> (0u);
    first->runSecond();
    const double residentWithOne = BenchAudio::residentBytes();

    std::vector<std::unique_ptr<Track>> tracks;
    tracks.push_back (std::move (first));
    for (int i = 1; i < instances; ++i)
    {
        tracks.push_back (std::make_unique<Track> ((unsigned) i));
        tracks.back()->runSecond();
    }
    const double residentWithAll = BenchAudio::residentBytes();

    double cpuSeconds = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        std::vector<double> cpu ((size_t) instances, 0.0);
        std::atomic<int> ready { 0 };
        std::vector<std::thread> threads;
        for (int i = 0; i < instances; ++i)
            threads.emplace_back ([&, i] {
                ready.fetch_add (1);
                while (ready.load() < instances)
                    std::this_thread::yield();
                const double start = threadCpuSeconds();
                for (int s = 0; s < seconds; ++s)
                    tracks[(size_t) i]->runSecond();
                cpu[(size_t) i] = threadCpuSeconds() - start;
            });
        for (auto& thread : threads)
            thread.join();
        for (const double c : cpu)
            cpuSeconds += c;
        runs += instances;
    }
    const double audioSeconds = (double) ((int) rate / blockSize * blockSize) / rate * seconds;
    state.counters["core_pct"] = 100.0 * cpuSeconds / ((double) runs * audioSeconds);
    state.counters["MB_per_added_instance"] =
        instances > 1 ? (residentWithAll - residentWithOne) / (instances - 1) / (1024.0 * 1024.0) : 0.0;
    state.counters["MB_resident"] = residentWithAll / (1024.0 * 1024.0);
}
} // namespace

BENCHMARK (manyInstances)
    ->ArgName ("instances")
    ->Arg (1)
    ->Arg (8)
    ->Arg (32)
    ->Arg (64)
    ->Iterations (2)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
