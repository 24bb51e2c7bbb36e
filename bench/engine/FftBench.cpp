// Real FFT of every STFT size: ours against juce::dsp::FFT's real-only
// transform (the fallback engine, without FFTW or IPP), per transform.
#include "engine/stft/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
std::vector<float> noise (int size)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = value (random);
    return data;
}

void realFftForwardInverse (benchmark::State& state)
{
    const int order = (int) state.range (0);
    RealFft fft (order);
    const auto input = noise (1 << order);
    auto data = input;
    for (auto _ : state)
    {
        fft.performRealOnlyForwardTransform (data.data());
        fft.performRealOnlyInverseTransform (data.data());
        benchmark::DoNotOptimize (data.data());
    }
}

void juceFftForwardInverse (benchmark::State& state)
{
    const int order = (int) state.range (0);
    juce::dsp::FFT fft (order);
    const auto input = noise (1 << order);
    auto data = input;
    for (auto _ : state)
    {
        fft.performRealOnlyForwardTransform (data.data(), false);
        fft.performRealOnlyInverseTransform (data.data());
        benchmark::DoNotOptimize (data.data());
    }
}
} // namespace

BENCHMARK (realFftForwardInverse)->DenseRange (8, 14, 1);
BENCHMARK (juceFftForwardInverse)->DenseRange (8, 14, 1);
