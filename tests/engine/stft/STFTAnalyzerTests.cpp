#include "engine/stft/STFTAnalyzer.h"
#include "engine/stft/SpectralHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// Independent reference for the analysis window: sqrt of the periodic Hann
// window is sin(pi i / N); the input gain is 2 / sum(window).
std::vector<double> referenceWindowTimesGain (int fftSize)
{
    std::vector<double> window ((size_t) fftSize);
    double sum = 0.0;
    for (int i = 0; i < fftSize; ++i)
        sum += window[(size_t) i] = std::sin (std::numbers::pi * i / fftSize);
    for (auto& w : window)
        w *= 2.0 / sum;
    return window;
}

float testSignal (int channel, int t)
{
    const float value = 0.01f * (float) (t % 97 + 1);
    return channel == 0 ? value : -2.0f * value;
}

struct TimingCase
{
    int fftSize;
    float overlap;
    int firstFrameSample; // 0-based index of the pushed sample that triggers frame 1
    int hopSize;
};

class STFTAnalyzerTiming : public ::testing::TestWithParam<TimingCase>
{
};
} // namespace

// Frame j is taken when sample j * hopSize arrives and holds samples
// j * hopSize - N .. j * hopSize - 1, the negative ones being the priming zeros.
TEST_P (STFTAnalyzerTiming, FramesArriveLazilyAndHoldTheRightSamples)
{
    const auto param = GetParam();
    const int n = param.fftSize;
    const int numChannels = 2;

    STFTAnalyzer analyzer;
    analyzer.prepare (n, param.overlap, numChannels);
    EXPECT_EQ (analyzer.getHopSize(), param.hopSize);
    EXPECT_EQ (analyzer.getWritePosition(), n - param.hopSize);

    std::vector<int> frameSamples;
    std::vector<std::vector<std::vector<float>>> frames;
    int samplesPushed = 0;
    analyzer.setFrameCallback ([&] (std::vector<std::vector<float>>& spectra) {
        frameSamples.push_back (samplesPushed - 1);
        frames.push_back (spectra);
    });

    const int total = param.firstFrameSample + 3 * param.hopSize + 1;
    for (int t = 0; t < total; ++t)
    {
        const float frame[] = { testSignal (0, t), testSignal (1, t) };
        ++samplesPushed;
        analyzer.pushSample (frame);
    }

    ASSERT_EQ (frameSamples.size(), 4u);
    for (size_t j = 0; j < frameSamples.size(); ++j)
        EXPECT_EQ (frameSamples[j], param.firstFrameSample + (int) j * param.hopSize) << "frame " << j + 1;

    // Undo the transform and compare with the windowed, scaled input.
    const auto windowTimesGain = referenceWindowTimesGain (n);
    juce::dsp::FFT inverse ((int) std::log2 (n));
    for (size_t j = 0; j < frames.size(); ++j)
    {
        const int firstSample = ((int) j + 1) * param.hopSize - n;
        for (int c = 0; c < numChannels; ++c)
        {
            auto spectrum = frames[j][(size_t) c];
            ASSERT_EQ ((int) spectrum.size(), 2 * n);
            inverse.performRealOnlyInverseTransform (spectrum.data());
            double maxError = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const int t = firstSample + i;
                const double x = t < 0 ? 0.0 : testSignal (c, t);
                maxError = std::max (maxError, std::abs (spectrum[(size_t) i] - windowTimesGain[(size_t) i] * x));
            }
            EXPECT_LT (maxError, 1e-6) << "frame " << j + 1 << " channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, STFTAnalyzerTiming,
                          ::testing::Values (TimingCase { 2048, 0.5f, 1024, 1024 },
                                             TimingCase { 4096, 0.0f, 4096, 4096 }, TimingCase { 8, 0.5f, 4, 4 },
                                             TimingCase { 2, 0.0f, 2, 2 }));

TEST (STFTAnalyzer, PushSamplesMatchesPushSample)
{
    STFTAnalyzer bySample, byBlock;
    bySample.prepare (256, 0.5f, 2);
    byBlock.prepare (256, 0.5f, 2);
    std::vector<std::vector<float>> lastA, lastB;
    bySample.setFrameCallback ([&] (auto& spectra) { lastA = spectra; });
    byBlock.setFrameCallback ([&] (auto& spectra) { lastB = spectra; });

    std::vector<float> left (1000), right (1000);
    for (int t = 0; t < 1000; ++t)
    {
        left[(size_t) t] = testSignal (0, t);
        right[(size_t) t] = testSignal (1, t);
        const float frame[] = { left[(size_t) t], right[(size_t) t] };
        bySample.pushSample (frame);
    }
    const float* channels[] = { left.data(), right.data() };
    byBlock.pushSamples (channels, 333);
    const float* rest[] = { left.data() + 333, right.data() + 333 };
    byBlock.pushSamples (rest, 667);

    ASSERT_FALSE (lastA.empty());
    EXPECT_EQ (lastA, lastB);
}

// A sinusoid of amplitude A on a bin centre reads as magnitude A in that bin,
// at every analysis size the modules use.
TEST (STFTAnalyzer, SinusoidOfAmplitudeAReadsMagnitudeA)
{
    for (int n : { 512, 1024, 2048, 4096, 8192, 16384 })
    {
        const int bin = n / 8;
        const float amplitude = 0.7f;

        STFTAnalyzer analyzer;
        analyzer.prepare (n, 0.5f, 1);
        SpectralHistory history (10, 1);
        history.setNumBins (n / 2 + 1);
        analyzer.setFrameCallback ([&] (auto& spectra) { history.store (spectra); });

        std::vector<float> signal ((size_t) (2 * n + 1));
        for (size_t t = 0; t < signal.size(); ++t)
            signal[t] = amplitude * (float) std::cos (2.0 * std::numbers::pi * bin * (double) t / n + 0.3);
        const float* channels[] = { signal.data() };
        analyzer.pushSamples (channels, (int) signal.size());

        const auto& frame = history.getFrame (0);
        EXPECT_NEAR (frame[0].magnitude[(size_t) bin], amplitude, 1e-4 * amplitude) << "N " << n;
    }
}
