#include "engine/processor/Quelmira2AudioProcessor.h"
#include "engine/vad/VADProcessor.h"
#include "tests/models/VADTestWeights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A network whose output ignores its input: every frame the network runs
// reads as this probability, every idle frame as 0.
constexpr float outputBias = 2.0f;
const float networkProbability = 1.0f / (1.0f + std::exp (-outputBias));

class VADAnalysis : public ::testing::Test
{
protected:
    void prepare (double sampleRate, int numChannels, bool handMadeNetwork = true)
    {
        vad.prepare ({ sampleRate, 64, (juce::uint32) numChannels });
        if (handMadeNetwork)
        {
            VADTestWeights weights;
            weights.values[13] = { outputBias };
            vad.analyzer.network = std::make_unique<VADNetwork> (weights.list());
            vad.analyzer.network->reset();
        }
    }

    /** One block through the module; channels[c] holds channel c's samples. */
    static void process (VADProcessor& module, std::vector<std::vector<float>>& channels)
    {
        std::vector<float*> pointers;
        for (auto& channel : channels)
            pointers.push_back (channel.data());
        juce::dsp::AudioBlock<float> block (pointers.data(), pointers.size(), channels[0].size());
        module.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    /** numSamples of one value on every channel, in one block. */
    void push (float value, int numSamples, int numChannels = -1)
    {
        std::vector<std::vector<float>> channels ((size_t) (numChannels > 0 ? numChannels : vad.numChannels),
                                                  std::vector<float> ((size_t) numSamples, value));
        process (vad, channels);
    }

    /** Pushes samples of signal one at a time until the analyser takes a
        frame; returns how many it took. */
    int nextFrame (const std::function<float()>& signal)
    {
        for (int count = 1; count <= 1 << 16; ++count)
        {
            const int before = vad.analyzer.history->currentIndex;
            push (signal(), 1);
            if (vad.analyzer.history->currentIndex != before)
                return count;
        }
        ADD_FAILURE() << "no frame";
        return 0;
    }

    int nextFrame (float value = 0.0f)
    {
        return nextFrame ([value] { return value; });
    }

    std::function<float()> noise (float level = 0.1f)
    {
        return [generator = std::make_shared<std::mt19937> (5), level] {
            return std::uniform_real_distribution<float> (-level, level) (*generator);
        };
    }

    VADProcessor vad;
};
} // namespace

// The first frame after a preparation holds N / 2 + 256 zeros and arrives with
// input sample N / 2 - 255; the rest follow every N / 2 samples.
TEST_F (VADAnalysis, FirstFrameAfterPrimingArrivesOnTime)
{
    struct Case
    {
        double sampleRate;
        int fftSize;
    };
    const Case cases[] = {
        { 24000.0, 512 },  { 32000.0, 1024 }, { 44100.0, 1024 },  { 48000.0, 1024 },
        { 88200.0, 2048 }, { 96000.0, 2048 }, { 192000.0, 4096 }, { 22050.0, 1024 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        prepare (c.sampleRate, 2);
        for (int i = 0; i < 256; ++i)
            vad.pushSilentFrame();
        EXPECT_EQ (vad.analyzer.stftAnalyzer.getFftSize(), c.fftSize);
        EXPECT_EQ (vad.analyzer.stftAnalyzer.getWritePosition(), c.fftSize / 2 + 256);
        EXPECT_EQ (nextFrame(), c.fftSize / 2 - 255);
        EXPECT_EQ (nextFrame(), c.fftSize / 2);
    }
}

TEST_F (VADAnalysis, ThePrimedFrameHoldsZerosThenTheInput)
{
    prepare (48000.0, 1);
    for (int i = 0; i < 256; ++i)
        vad.pushSilentFrame();
    push (1.0f, 256);
    ASSERT_EQ (nextFrame (5.0f), 1);

    // DC bin: the window over the last 256 positions only.
    const auto& analyser = vad.analyzer.stftAnalyzer;
    double expected = 0.0;
    for (int i = 768; i < 1024; ++i)
        expected += analyser.getWindow()[(size_t) i] * analyser.getInputGain();
    EXPECT_NEAR (vad.analyzer.meanSpectrum[0], expected, 1.0e-5 * expected);
}

TEST (VADPriming, ThePluginPrimesTheAnalyserAfterEveryPreparation)
{
    Quelmira2AudioProcessor processor;
    for (const auto& [rate, writePosition] : { std::pair { 48000.0, 768 }, { 24000.0, 512 }, { 96000.0, 1280 } })
    {
        processor.prepareToPlay (rate, 512);
        const auto& analyser = processor.vadProcessor.analyzer.stftAnalyzer;
        EXPECT_EQ (analyser.getWritePosition(), writePosition) << rate;
        EXPECT_EQ (analyser.getNumChannels(), processor.vadProcessor.numChannels);
        ASSERT_NE (processor.vadProcessor.analyzer.network, nullptr);
    }
}

// silentFrames starts at 10, so plain silence idles from the 90th frame on.
TEST_F (VADAnalysis, SilenceFromConstructionIdlesFromThe90thFrame)
{
    prepare (48000.0, 2);
    for (int frame = 1; frame <= 95; ++frame)
    {
        nextFrame();
        const bool idle = frame >= 90;
        ASSERT_EQ (vad.analyzer.probability, idle ? 0.0f : networkProbability) << "frame " << frame;
        ASSERT_EQ (vad.analyzer.silentFrames, idle ? 100 : 10 + frame) << "frame " << frame;
    }
}

TEST_F (VADAnalysis, AnyFrameWithSoundRestartsTheCount)
{
    prepare (48000.0, 1);
    for (int frame = 0; frame < 90; ++frame)
        nextFrame();
    ASSERT_EQ (vad.analyzer.probability, 0.0f);

    const auto sound = noise();
    nextFrame (sound);
    EXPECT_EQ (vad.analyzer.silentFrames, 0);
    EXPECT_EQ (vad.analyzer.probability, networkProbability);

    // The next frame still holds half of the sound; then 100 silent frames.
    nextFrame();
    EXPECT_EQ (vad.analyzer.silentFrames, 0);
    for (int frame = 1; frame <= 100; ++frame)
    {
        nextFrame();
        ASSERT_EQ (vad.analyzer.silentFrames, frame);
        ASSERT_EQ (vad.analyzer.probability, frame < 100 ? networkProbability : 0.0f) << "frame " << frame;
    }
}

// Silence means magnitudes summing to below 1e-12, not exact zeros.
TEST_F (VADAnalysis, SilenceIsJudgedOnTheMagnitudeSum)
{
    struct Case
    {
        float level;
        bool silent;
    };
    const Case cases[] = {
        { 0.0f, true }, { 1.0e-16f, true }, { 1.0e-14f, true }, { 1.0e-10f, false }, { 0.5f, false }
    };
    for (const auto& c : cases)
    {
        prepare (48000.0, 2);
        vad.analyzer.silentFrames = 10;
        for (int frame = 0; frame < 3; ++frame)
            nextFrame (c.level);
        EXPECT_EQ (vad.analyzer.silentFrames, c.silent ? 13 : 0) << "DC level " << c.level;
    }
}

// After a long pause the network starts from a clean history: speech is
// judged exactly as a freshly built network would judge it.
TEST_F (VADAnalysis, SpeechAfterALongPauseMeetsAFreshNetwork)
{
    const int hop = 512;
    std::vector<float> speech (20 * hop);
    std::mt19937 generator (9);
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] =
            0.3f * std::sin (0.05f * (float) i) * std::uniform_real_distribution<float> (0.5f, 1.0f) (generator);

    auto probabilities = [&] (VADProcessor& module) {
        std::vector<float> result;
        for (int start = 0; start < (int) speech.size(); start += hop)
        {
            std::vector<std::vector<float>> block { std::vector<float> (speech.begin() + start,
                                                                        speech.begin() + start + hop) };
            process (module, block);
            result.push_back (module.analyzer.probability);
        }
        return result;
    };

    // Fresh: its first frame holds the priming zeros and the first hop of speech.
    VADProcessor fresh;
    fresh.prepare ({ 48000.0, 64, 1 });

    // Paused: 150 hops of silence, which idle it and clear its network; its
    // next frame again holds one hop of zeros and the first hop of speech.
    prepare (48000.0, 1, false);
    for (int i = 0; i < 150; ++i)
        push (0.0f, hop);
    ASSERT_EQ (vad.analyzer.probability, 0.0f);

    const auto expected = probabilities (fresh);
    const auto actual = probabilities (vad);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (actual[i], expected[i]) << "frame " << i;
}

// Stereo features come from the per-bin mean of the two channels' magnitudes;
// a mono block into a stereo analyser is read as the same signal on both.
TEST_F (VADAnalysis, StereoUsesTheChannelMeanOfTheMagnitudes)
{
    std::vector<float> signal (1100);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * std::sin (0.3f * (float) i) + 0.1f * std::sin (2.1f * (float) i);

    auto meanSpectrumOf = [&] (int preparedChannels, std::vector<std::vector<float>> channels) {
        VADProcessor module;
        module.prepare ({ 48000.0, 64, (juce::uint32) preparedChannels });
        process (module, channels);
        return module.analyzer.meanSpectrum;
    };

    const std::vector<float> silence (signal.size(), 0.0f);
    const auto mono = meanSpectrumOf (1, { signal });
    const auto both = meanSpectrumOf (2, { signal, signal });
    const auto left = meanSpectrumOf (2, { signal, silence });
    const auto monoBlock = meanSpectrumOf (2, { signal });

    ASSERT_EQ (mono.size(), 171u);
    EXPECT_GT (*std::max_element (mono.begin(), mono.end()), 0.1f);
    for (size_t k = 0; k < mono.size(); ++k)
    {
        EXPECT_EQ (both[k], mono[k]) << k;
        EXPECT_EQ (left[k], mono[k] / 2.0f) << k;
        EXPECT_EQ (monoBlock[k], mono[k]) << k;
    }
}

TEST_F (VADAnalysis, LeavesTheAudioUnchanged)
{
    prepare (48000.0, 2);
    std::vector<std::vector<float>> channels (2, std::vector<float> (1500));
    const auto sound = noise (0.8f);
    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = sound();
    const auto original = channels;
    process (vad, channels);
    EXPECT_EQ (channels, original);
}

// Non-finite input turns into zero features; the probability stays a number
// throughout, and the analysis recovers fully once the input is clean.
TEST_F (VADAnalysis, NonFiniteInputNeverMakesTheProbabilityNaN)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (const float value : bad)
    {
        SCOPED_TRACE (value);
        prepare (48000.0, 2, false);
        auto checkedPush = [&] (float sample, int count) {
            for (int i = 0; i < count; i += 64)
            {
                push (sample, 64);
                ASSERT_TRUE (vad.analyzer.probability >= 0.0f && vad.analyzer.probability <= 1.0f)
                    << vad.analyzer.probability;
            }
        };
        checkedPush (0.1f, 4096);
        checkedPush (value, 64);
        checkedPush (0.1f, 4096);
        checkedPush (value, 4096);
        // Clean silence reaches the idle state: nothing of the bad input stays behind.
        checkedPush (0.0f, 110 * 512);
        EXPECT_EQ (vad.analyzer.probability, 0.0f);
        EXPECT_EQ (vad.analyzer.silentFrames, 100);
    }
}

TEST_F (VADAnalysis, PreparationRebuildsTheNetworkAndKeepsTheCountAndProbability)
{
    prepare (48000.0, 2, false);
    const VADNetwork* first = vad.analyzer.network.get();
    vad.analyzer.silentFrames = 42;
    vad.analyzer.probability = 0.3f;
    vad.reset();
    prepare (96000.0, 1, false);
    EXPECT_NE (vad.analyzer.network.get(), first); // built while the old one still stood
    EXPECT_EQ (vad.analyzer.silentFrames, 42);
    EXPECT_EQ (vad.analyzer.probability, 0.3f);
    EXPECT_EQ (vad.numChannels, 1);
    EXPECT_EQ (vad.analyzer.history->numChannels, 1);
    EXPECT_EQ (vad.analyzer.stftAnalyzer.getFftSize(), 2048);
}

// The override replaces only what is reported; the analysis still runs.
TEST_F (VADAnalysis, ProbabilityOverrideKeepsTheAnalysisRunning)
{
    prepare (48000.0, 2);
    vad.probabilityOverride = 0.9f;
    for (int frame = 1; frame <= 3; ++frame)
    {
        nextFrame();
        EXPECT_EQ (vad.analyzer.probability, 0.9f);
        EXPECT_EQ (vad.analyzer.silentFrames, 10 + frame);
    }
}
