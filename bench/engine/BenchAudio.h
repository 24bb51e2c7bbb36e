#pragma once

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>

#if defined(__linux__)
#include <unistd.h>

#include <fstream>
#endif

/** Signals and runners shared by the module benchmarks. Every figure is the
    cost of one second of audio, so "core_pct" reads as % of one core. */
namespace BenchAudio
{
/** One second of speech-like noise: 5 syllables per second. */
inline juce::AudioBuffer<float> makeSecondOfSpeechLikeNoise (int numChannels, double sampleRate, unsigned seed)
{
    juce::AudioBuffer<float> audio (numChannels, (int) sampleRate);
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double envelope = std::pow (std::sin (juce::MathConstants<double>::pi * 5.0 * i / sampleRate), 2.0);
        for (int c = 0; c < numChannels; ++c)
            audio.setSample (c, i, (float) envelope * noise (random));
    }
    return audio;
}

/** Runs source (one second) through process in blocks of blockSize samples
    per benchmark iteration. */
template <typename Process>
void runSeconds (benchmark::State& state, const juce::AudioBuffer<float>& source, int blockSize, Process&& process)
{
    const int numChannels = source.getNumChannels();
    juce::AudioBuffer<float> block (numChannels, blockSize);
    for (auto _ : state)
    {
        for (int offset = 0; offset + blockSize <= source.getNumSamples(); offset += blockSize)
        {
            for (int c = 0; c < numChannels; ++c)
                block.copyFrom (c, 0, source, c, offset, blockSize);
            juce::dsp::AudioBlock<float> audio (block);
            process (juce::dsp::ProcessContextReplacing<float> (audio));
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.counters["core_pct"] = benchmark::Counter ((double) state.iterations() / 100.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Resident memory of the process, in bytes (0 where it cannot be read). */
inline double residentBytes()
{
#if defined(__linux__)
    std::ifstream statm ("/proc/self/statm");
    double pages = 0.0, resident = 0.0;
    statm >> pages >> resident;
    return resident * (double) sysconf (_SC_PAGESIZE);
#else
    return 0.0;
#endif
}

} // namespace BenchAudio
