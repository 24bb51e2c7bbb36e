#include "tests/engine/noise_reduction/NoiseReductionStageFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{
// Analysis and resynthesis are an FFT round trip (magnitude and phase, then
// back), so an unchanged frame comes back rounded, never bit-exact. For noise
// of full scale the error measured at most 4.8e-7 (N = 4096 and 8192), about
// 8 ulp of 1.0; the bound leaves twice that.
constexpr float roundTripBound = 1.0e-6f;

float logit (float p)
{
    return std::log (p / (1.0f - p));
}

/** A network whose mask is p for every band. */
HandMadeNoiseWeights constantMask (float p)
{
    HandMadeNoiseWeights weights;
    for (auto& bias : weights["outputConv.bias"])
        bias = logit (p);
    return weights;
}

/** Amplitude of the sinusoid at frequency f in samples [start, start + length):
    the least-squares fit over whole cycles. */
float amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, double f, double sampleRate, int start,
                   int length)
{
    double s = 0.0, c = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * f * (double) (start + i) / sampleRate;
        s += buffer.getSample (channel, start + i) * std::sin (phase);
        c += buffer.getSample (channel, start + i) * std::cos (phase);
    }
    return (float) (2.0 * std::sqrt (s * s + c * c) / length);
}
} // namespace

// The delay is the FFT size, at the rates with their own size and at others.
TEST_F (NoiseStageTest, LatencyIsTheFftSizeAtEveryRate)
{
    struct Case
    {
        double rate;
        int fftSize;
    };
    const Case cases[] = { { 24000.0, 1024 }, { 32000.0, 2048 }, { 44100.0, 2048 },  { 48000.0, 2048 },
                           { 88200.0, 4096 }, { 96000.0, 4096 }, { 176400.0, 2048 }, { 192000.0, 8192 } };
    set ("noise_reduction", 0.0f); // unity gains: the output is the input, delayed

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        NoiseStage stage (tree.parameters);
        stage.prepare (c.rate);
        EXPECT_EQ (stage.module->latency, c.fftSize);
        EXPECT_EQ ((float) stage.record.fftSize, (float) c.fftSize);
        EXPECT_EQ ((float) stage.record.sampleRate, (float) c.rate);

        const auto input = noise (2, 3 * c.fftSize + 200, 1.0f);
        auto output = input;
        stage.process (output);
        EXPECT_LT (delayedDifference (input, output, c.fftSize), roundTripBound);
    }
}

// Bypassed, the module still analyses, computes and publishes, but the signal
// passes unchanged apart from the delay (and the round trip's rounding).
TEST_F (NoiseStageTest, BypassKeepsTheDelayAndLeavesTheSignal)
{
    set ("bypass", 1.0f);
    set ("noise_reduction", 30.0f);
    NoiseStage stage (tree.parameters);
    stage.prepare (48000.0);

    const auto input = noise (2, 12000, 1.0f);
    auto output = input;
    stage.process (output);

    EXPECT_LT (delayedDifference (input, output, 2048), roundTripBound);
    ASSERT_FALSE (stage.gains.empty());
    ASSERT_EQ (stage.inputSpectra.size(), stage.outputSpectra.size());
    for (size_t i = 0; i < stage.inputSpectra.size(); ++i)
    {
        EXPECT_EQ (stage.inputSpectra[i], stage.outputSpectra[i]) << "frame " << i;
        EXPECT_EQ (stage.removedSpectra[i], std::vector<float> (334, 0.0f)) << "frame " << i;
    }
    EXPECT_EQ (stage.record.inputEnergy.load(), stage.record.outputEnergy.load());
}

// Disabled, the signal passes (delayed), the network does not run, nothing
// reaches the rings, and both energies are still published.
TEST_F (NoiseStageTest, DisabledModulePassesTheSignalAndPublishesOnlyEnergies)
{
    set ("noise_reduction_enabled", 0.0f);
    NoiseStage stage (tree.parameters);
    stage.prepare (48000.0);
    stage.module->filterProcessor.network->output.fill (-1.0f);

    const auto input = noise (2, 12000, 1.0f);
    auto output = input;
    stage.process (output);

    EXPECT_LT (delayedDifference (input, output, 2048), roundTripBound);
    EXPECT_TRUE (stage.inputSpectra.empty() && stage.outputSpectra.empty() && stage.removedSpectra.empty()
                 && stage.gains.empty());
    EXPECT_GT (stage.record.inputEnergy.load(), 0.0f);
    EXPECT_EQ (stage.record.inputEnergy.load(), stage.record.outputEnergy.load());
    EXPECT_EQ (stage.module->filterProcessor.network->output[0], -1.0f); // never run
}

// An amount of 0 dB lifts every gain to 1, above the bands as well, and the
// network is not run.
TEST_F (NoiseStageTest, AmountZeroIsUnityEverywhere)
{
    set ("noise_reduction", 0.0f);
    NoiseStage stage (tree.parameters);
    stage.prepare (44100.0);
    stage.module->filterProcessor.network->output.fill (-1.0f);

    const auto input = noise (1, 10000, 0.5f);
    auto output = input;
    output.setSize (2, 10000, true);
    output.copyFrom (1, 0, input, 0, 0, 10000);
    stage.process (output);

    ASSERT_FALSE (stage.gains.empty());
    for (const auto& gains : stage.gains)
        EXPECT_EQ (gains, std::vector<float> (334, 1.0f));
    for (size_t i = 0; i < stage.inputSpectra.size(); ++i)
        EXPECT_EQ (stage.inputSpectra[i], stage.outputSpectra[i]);
    EXPECT_EQ (stage.module->filterProcessor.network->output[0], -1.0f);

    juce::AudioBuffer<float> left (output.getArrayOfWritePointers(), 1, 10000);
    EXPECT_LT (delayedDifference (input, left, 2048), roundTripBound);
}

// Ten consecutive frames without signal put the stage to idle (gains at the
// floor, network not run); the first frame with signal brings it back.
TEST_F (NoiseStageTest, DigitalSilenceIdlesOnTheTenthSilentFrame)
{
    set ("noise_reduction", 30.0f);
    const float floor = std::pow (10.0f, -30.0f / 20.0f);
    NoiseStage stage (tree.parameters);
    stage.prepare (48000.0);
    auto mask = constantMask (0.5f); // band gain 0.3706, 0.0654 after the exponent
    stage.useNetwork (mask);

    // Noise in samples 0 .. 4999 and again from 25480. With N = 2048 and a hop
    // of 1024, frame j holds samples 1024 j - 2048 .. 1024 j - 1: frames 1 to 6
    // see the first noise, 7 on are silent, 16 is the tenth silent one, and
    // frame 25 sees the noise again.
    auto signal = noise (2, 28480, 0.5f);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::clear (signal.getWritePointer (c, 5000), 20480);
    stage.process (signal);

    ASSERT_GE (stage.gains.size(), 25u);
    auto isIdle = [&] (int frame) {
        const auto& gains = stage.gains[(size_t) (frame - 1)];
        return std::all_of (gains.begin(), gains.end(), [&] (float g) { return g == floor; });
    };
    for (int frame = 1; frame <= 15; ++frame)
    {
        EXPECT_FALSE (isIdle (frame)) << "frame " << frame;
        EXPECT_NEAR (stage.gains[(size_t) (frame - 1)][100], 0.0654f, 1e-4f) << "frame " << frame;
    }
    for (int frame = 16; frame <= 24; ++frame)
        EXPECT_TRUE (isIdle (frame)) << "frame " << frame;
    EXPECT_FALSE (isIdle (25));
    EXPECT_NEAR (stage.gains[24][100], 0.0654f, 1e-4f);
}

// A hand-made network with a known mask: the published gains follow the rule
// (exponent, floor, band layout, bins 0 .. 2 at the floor, the region above
// the bands following the top band), and a sine in each region comes out
// scaled by its bin's gain.
TEST_F (NoiseStageTest, KnownMaskGivesThePredictedGains)
{
    set ("noise_reduction", 12.0f);
    const float floor = std::pow (10.0f, -12.0f / 20.0f); // 0.2512

    HandMadeNoiseWeights weights;
    auto& bias = weights["outputConv.bias"];
    for (int band = 0; band < 256; ++band)
    {
        const float p = band < 100 ? 0.9f : band < 180 ? 0.25f : band < 255 ? 0.75f : 0.25f;
        bias[(size_t) band] = logit (p);
    }

    NoiseStage stage (tree.parameters);
    stage.prepare (48000.0);
    stage.useNetwork (weights);

    struct Tone
    {
        double frequency; // bin = f / 23.4375
        float gain;       // expected
    };
    const Tone tones[] = {
        { 1000.0, 0.9869f }, // bin 42.7: band gain 0.9952 -> 0.9869
        { 3000.0, floor },   // bin 128: 0.0759 -> 0.0008, lifted to the floor
        { 4500.0, 0.7624f }, // bin 192: 0.906 -> 0.7624
        { 12000.0, floor },  // above the bands: the top band's gain
    };
    const int length = 48000;
    juce::AudioBuffer<float> signal (2, length);
    signal.clear();
    for (const auto& tone : tones)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                signal.addSample (
                    c, i,
                    0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * tone.frequency * i / 48000.0));
    stage.process (signal);

    ASSERT_FALSE (stage.gains.empty());
    const auto& gains = stage.gains.back();
    for (int bin = 0; bin < 334; ++bin)
    {
        const float expected = bin < 3 ? floor : bin < 100 ? 0.9869f : bin < 180 ? floor : bin < 330 ? 0.7624f : floor;
        EXPECT_NEAR (gains[(size_t) bin], expected, 2e-4f) << "bin " << bin;
    }

    // 4800 samples hold whole cycles of every tone.
    for (const auto& tone : tones)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (amplitudeAt (signal, c, tone.frequency, 48000.0, 30000, 4800), 0.1f * tone.gain,
                         0.1f * tone.gain * 5e-3f)
                << tone.frequency << " Hz, channel " << c;

    // Published spectra: output = input x gain, removed = input - output.
    const auto& in = stage.inputSpectra.back();
    const auto& out = stage.outputSpectra.back();
    const auto& removed = stage.removedSpectra.back();
    for (int bin = 0; bin < 334; ++bin)
    {
        EXPECT_NEAR (out[(size_t) bin], in[(size_t) bin] * gains[(size_t) bin], 1e-6f * in[(size_t) bin] + 1e-12f)
            << "bin " << bin;
        EXPECT_FLOAT_EQ (removed[(size_t) bin], in[(size_t) bin] - out[(size_t) bin]) << "bin " << bin;
    }
    EXPECT_LT (stage.record.outputEnergy.load(), stage.record.inputEnergy.load());
}

// NaN, infinities, denormals and huge values in the input disturb the output
// only while they are inside the analysis window: after that it is finite,
// and once the network's 57-frame memory has passed it is bit for bit what a
// stage that saw silence in their place gives.
TEST_F (NoiseStageTest, NonFiniteInputDoesNotOutliveTheWindow)
{
    const int length = 120000, burstStart = 30000, burstLength = 16;
    const auto clean = noise (2, length, 0.1f);
    auto poisoned = clean;
    auto silenced = clean;
    const float burst[] = { std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1.0e-40f,
                            -1.0e-41f,
                            std::numeric_limits<float>::max() };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < burstLength; ++i)
        {
            poisoned.setSample (c, burstStart + i, burst[(size_t) (i + c) % std::size (burst)]);
            silenced.setSample (c, burstStart + i, 0.0f);
        }

    NoiseStage a (tree.parameters), b (tree.parameters);
    a.prepare (48000.0);
    b.prepare (48000.0);
    a.process (poisoned);
    b.process (silenced);

    const int finiteFrom = burstStart + burstLength + 2 * 2048;
    const int identicalFrom = 93000; // the last frame with the burst is 31; 31 + 57 frames later
    bool differedMeanwhile = false;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = finiteFrom; i < length; ++i)
            ASSERT_TRUE (std::isfinite (poisoned.getSample (c, i))) << "sample " << i;
        for (int i = finiteFrom; i < identicalFrom - 4096; ++i)
            differedMeanwhile |= poisoned.getSample (c, i) != silenced.getSample (c, i);
        EXPECT_EQ (std::memcmp (poisoned.getReadPointer (c, identicalFrom), silenced.getReadPointer (c, identicalFrom),
                                sizeof (float) * (size_t) (length - identicalFrom)),
                   0)
            << "channel " << c;
    }
    // Whether the burst shows in the output meanwhile depends on the weights: a
    // trained network may hold this noise at the floor whatever its history.
    if (! differedMeanwhile)
        GTEST_LOG_ (INFO) << "the gains did not carry the burst; the identity check above is trivially met";
    EXPECT_TRUE (std::isfinite (a.record.inputEnergy.load()));
    EXPECT_TRUE (std::isfinite (a.record.outputEnergy.load()));
}

// The editor's reset request clears the network's history and restarts the
// silence count at the next block, and is then cleared.
TEST_F (NoiseStageTest, ResetRequestIsHonouredOnce)
{
    NoiseStage stage (tree.parameters);
    stage.prepare (48000.0);
    auto signal = noise (2, 64, 0.5f);
    stage.process (signal);
    ASSERT_EQ (stage.module->filterProcessor.getSilentFrames(), 10); // the initial count, before the first frame

    stage.record.resetRequested = true;
    stage.process (signal);
    EXPECT_FALSE (stage.record.resetRequested);
    EXPECT_EQ (stage.module->filterProcessor.getSilentFrames(), 0);
}
