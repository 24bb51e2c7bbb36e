// The networks are trained on features computed in Python (tools/training/features.py). These tests run the
// engine's own analysers on the same WAV and compare with the values that code wrote to the golden files
// (tools/training/make_feature_golden.py), so framing, window, scaling, band tables and log floors cannot drift
// apart between training and the plug-in.

#include "engine/vad/SignalAnalyzer.h"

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
