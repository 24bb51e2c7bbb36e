// The networks are trained on features computed in Python (tools/quelmira_tools/features.py). These tests run
// the engine's own analysers on the same WAV and compare with the values that code wrote to the golden files
// (tools/quelmira_tools/make_feature_golden.py), so framing, window, scaling, band tables and log floors cannot drift
// apart between training and the plug-in.

#include "engine/equaliser/AutoEQFeatures.h"
#include "engine/stft/STFTAnalyzer.h"
#include "engine/stft/SpectralHistory.h"
#include "engine/vad/SignalAnalyzer.h"
#include "tests/engine/noise_reduction/NoiseReductionStageFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const juce::File goldenDir = juce::File (QUELMIRA_SOURCE_DIR).getChildFile ("tests/engine/features/golden");

juce::AudioBuffer<float> readInput()
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (goldenDir.getChildFile ("feature_input.wav")), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

std::vector<std::vector<float>> readTable (const char* name)
{
    std::ifstream in (goldenDir.getChildFile (name).getFullPathName().toStdString());
    std::vector<std::vector<float>> rows;
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream values (line);
        rows.emplace_back();
        float v;
        while (values >> v)
            rows.back().push_back (v);
    }
    return rows;
}

/** Pushes the input in pieces of one hop and calls check (frame index from 0) after every piece that completed
    a frame: frame j is taken when the first sample of hop j arrives. */
template <typename Push, typename Check>
size_t forEachFrame (const juce::AudioBuffer<float>& input, int hop, Push&& push, Check&& check)
{
    size_t frames = 0;
    for (int start = 0; start < input.getNumSamples(); start += hop)
    {
        push (start, std::min (hop, input.getNumSamples() - start));
        if (start > 0)
            check (frames++);
    }
    return frames;
}

// Normalised log values; 5e-5 is 0.07 % in magnitude, far below what a shifted frame, a wrong gain or a
// misplaced band edge would give, and above the rounding of a single-precision FFT.
constexpr float tolerance = 5.0e-5f;
} // namespace

TEST (FeatureParity, VoiceActivityFeaturesMatchTheTrainingCode)
{
    const auto input = readInput();
    const auto expected = readTable ("vad_features.txt");
    ASSERT_EQ (input.getNumChannels(), 2);
    ASSERT_EQ (expected.size(), 46u);

    VAD::SignalAnalyzer analyzer;
    analyzer.prepare (48000.0, 2);

    // One hop per call: frame j is taken when the first sample of hop j arrives.
    constexpr int hop = 512;
    size_t compared = 0;
    for (int start = 0; start < input.getNumSamples(); start += hop)
    {
        const float* channels[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
        analyzer.process (channels, std::min (hop, input.getNumSamples() - start));
        if (start == 0)
            continue;
        const auto& row = expected[compared];
        ASSERT_EQ (row.size(), 48u);
        for (size_t b = 0; b < 48; ++b)
            ASSERT_NEAR (analyzer.features[b], row[b], tolerance) << "frame " << compared + 1 << ", band " << b;
        ++compared;
    }
    EXPECT_EQ (compared, expected.size());
}

TEST (FeatureParity, NoiseReductionBandInputsMatchTheTrainingCode)
{
    auto input = readInput();
    const auto expected = readTable ("noise_reduction_features.txt");
    ASSERT_EQ (expected.size(), 23u);

    NoiseStageParameters parameters;
    NoiseStage stage (parameters.parameters);
    stage.prepare (48000.0, 2, 64);
    const auto& filter = stage.module->filterProcessor;

    const auto frames = forEachFrame (
        input, 1024,
        [&] (int start, int length) {
            juce::AudioBuffer<float> piece (2, length);
            for (int c = 0; c < 2; ++c)
                piece.copyFrom (c, 0, input, c, start, length);
            stage.process (piece);
        },
        [&] (size_t frame) {
            ASSERT_EQ (expected[frame].size(), 256u);
            for (size_t b = 0; b < 256; ++b)
                ASSERT_NEAR (filter.getNetworkInput()[b], expected[frame][b], tolerance)
                    << "frame " << frame + 1 << ", band " << b;
        });
    EXPECT_EQ (frames, expected.size());
}

TEST (FeatureParity, EqualiserBandInputsMatchTheTrainingCode)
{
    const auto input = readInput();
    const auto expected = readTable ("equaliser_features.txt");
    ASSERT_EQ (expected.size(), 5u);

    // The analyser's own chain: frames without overlap, channel-mean magnitudes, mel bands, log scaling.
    STFTAnalyzer analyzer;
    analyzer.prepare (4096, 0.0f, 2);
    SpectralHistory history (10, 2);
    history.setNumBins (2049);
    std::vector<float> mean (2049);
    std::vector<float> features (128);
    analyzer.setFrameCallback ([&] (std::vector<std::vector<float>>& spectra) {
        history.store (spectra);
        computeMeanMagnitude (history.getFrame (0), mean);
        computeAutoEQFeatures (mean.data(), features.data());
        normalizeAutoEQFeatures (features.data());
    });

    const auto frames = forEachFrame (
        input, 4096,
        [&] (int start, int length) {
            const float* channels[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
            analyzer.pushSamples (channels, length);
        },
        [&] (size_t frame) {
            ASSERT_EQ (expected[frame].size(), 128u);
            for (size_t b = 0; b < 128; ++b)
                ASSERT_NEAR (features[b], expected[frame][b], tolerance) << "frame " << frame + 1 << ", band " << b;
        });
    EXPECT_EQ (frames, expected.size());
}
