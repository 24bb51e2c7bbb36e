#include "engine/loudness/LoudnessMeter.h"
#include "engine/loudness/SecondOrderIIRFilter.h"
#include "tests/engine/loudness/MeterHarness.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>

namespace
{
using Coefficients = SecondOrderIIRFilter::Coefficients;

// ITU-R BS.1770-4, tables 1 and 2, as printed.
constexpr Coefficients publishedStage1 { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                                         0.73248077421585 };
constexpr Coefficients publishedStage2 { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

void expectCoefficientsNear (const Coefficients& actual, const Coefficients& expected, double tolerance)
{
    EXPECT_NEAR (actual.b0, expected.b0, tolerance);
    EXPECT_NEAR (actual.b1, expected.b1, tolerance);
    EXPECT_NEAR (actual.b2, expected.b2, tolerance);
    EXPECT_NEAR (actual.a1, expected.a1, tolerance);
    EXPECT_NEAR (actual.a2, expected.a2, tolerance);
}

SecondOrderIIRFilter makeFilter (const Coefficients& c)
{
    return { c.b0, c.b1, c.b2, c.a1, c.a2 };
}

/** |H(f)| in dB of a biquad at a sample rate. */
double responseDb (const Coefficients& c, double frequency, double rate)
{
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
    const auto h = (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}

/** Short-term loudness after 4 s of a stereo sine at peak level 0 dBFS. */
float sineLoudness (double rate, double frequency)
{
    MeterHarness harness (rate, 2);
    const ToneSequence tone ({ { 4.0, 0.0 } }, rate, frequency);
    harness.run (tone.duration(), tone);
    return harness.meter.getShortTermLoudness();
}
} // namespace

TEST (KWeighting, UsesThePublished48kHzCoefficients)
{
    expectCoefficientsNear (LoudnessMeter::shelfCoefficients48k, publishedStage1, 0.0);
    expectCoefficientsNear (LoudnessMeter::highPassCoefficients48k, publishedStage2, 0.0);

    for (const auto& published : { publishedStage1, publishedStage2 })
    {
        auto filter = makeFilter (published);
        filter.prepare (48000.0, 2);
        expectCoefficientsNear (filter.getCoefficients(), published, 0.0);
    }
}

// The analog prototype recovered from the 48 kHz coefficients must give them
// back when the bilinear transform is redone at (almost) 48 kHz.
TEST (KWeighting, PrototypeReproducesThePublishedCoefficients)
{
    for (const auto& published : { publishedStage1, publishedStage2 })
    {
        auto filter = makeFilter (published);
        filter.prepare (48000.0 * (1.0 + 1e-12), 1);
        expectCoefficientsNear (filter.getCoefficients(), published, 1e-9);
    }
}

// A stereo sine at 0 dBFS peak has a mean square of 1/2 per channel, so the
// meter reads 10 log10 (1) - 0.691 + K(f) = K(f) - 0.691, with K the response
// of the published 48 kHz filters. Re-derived filters keep that response below
// a few kHz; near their own Nyquist frequency the bilinear warping differs.
TEST (KWeighting, SineResponseMatchesThePublishedFiltersAtEveryRate)
{
    struct Case
    {
        double rate, frequency, tolerance;
    };
    const Case cases[] = {
        { 48000.0, 50.0, 0.01 },    { 48000.0, 100.0, 0.01 },  { 48000.0, 1000.0, 0.01 }, { 48000.0, 4000.0, 0.01 },
        { 48000.0, 10000.0, 0.01 }, { 44100.0, 100.0, 0.01 },  { 44100.0, 1000.0, 0.01 }, { 44100.0, 4000.0, 0.02 },
        { 44100.0, 10000.0, 0.1 },  { 96000.0, 50.0, 0.01 },   { 96000.0, 1000.0, 0.01 }, { 96000.0, 4000.0, 0.02 },
        { 96000.0, 10000.0, 0.1 },  { 22050.0, 1000.0, 0.03 }, { 32000.0, 2000.0, 0.05 },
    };
    for (const auto& c : cases)
    {
        const double expected = responseDb (publishedStage1, c.frequency, 48000.0)
                                + responseDb (publishedStage2, c.frequency, 48000.0) - 0.691;
        EXPECT_NEAR (sineLoudness (c.rate, c.frequency), expected, c.tolerance)
            << c.frequency << " Hz at " << c.rate << " Hz";
    }
}

TEST (KWeighting, HighPassHasZeroGainAtDcAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto filter = makeFilter (publishedStage2);
        filter.prepare (rate, 1);
        const auto& c = filter.getCoefficients();
        EXPECT_DOUBLE_EQ (c.b0 + c.b1 + c.b2, 0.0) << rate;
    }
}

TEST (KWeighting, FlushesTinyOutputsToExactZero)
{
    auto filter = makeFilter (publishedStage1);
    filter.prepare (48000.0, 1);
    juce::AudioBuffer<float> buffer (1, 4);
    const float input[] = { 5e-9f, -5e-9f, std::numeric_limits<float>::quiet_NaN(), 1.0f };
    for (int i = 0; i < 4; ++i)
        buffer.setSample (0, i, input[i]);
    filter.process (buffer, 4);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 1), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 2), 0.0f);
}

TEST (KWeighting, ChannelPairsFilterExactlyLikeASingleChannel)
{
    // Three channels: the first two run as a pair, the third alone. Channel 0
    // and 2 carry the same signal (a tone, tiny values, a NaN, then silence to
    // decay into the flush), channel 1 another; over two blocks, so the state
    // carries over.
    constexpr int length = 300;
    juce::AudioBuffer<float> signal (2, length);
    for (int i = 0; i < length; ++i)
    {
        signal.setSample (0, i, i < 100 ? 0.5f * std::sin (0.1f * (float) i) : (i < 110 ? 5e-9f : 0.0f));
        signal.setSample (1, i,
                          i == 50 ? std::numeric_limits<float>::quiet_NaN() : 0.25f * std::cos (0.37f * (float) i));
    }

    for (double rate : { 48000.0, 44100.0 })
    {
        auto stereo = makeFilter (publishedStage1);
        stereo.prepare (rate, 3);
        juce::AudioBuffer<float> three (3, length);
        three.copyFrom (0, 0, signal, 0, 0, length);
        three.copyFrom (1, 0, signal, 1, 0, length);
        three.copyFrom (2, 0, signal, 0, 0, length);
        juce::AudioBuffer<float> firstBlock (three.getArrayOfWritePointers(), 3, 128);
        juce::AudioBuffer<float> secondBlock (three.getArrayOfWritePointers(), 3, 128, length - 128);
        stereo.process (firstBlock, 128);
        stereo.process (secondBlock, length - 128);

        auto mono = makeFilter (publishedStage1);
        mono.prepare (rate, 1);
        juce::AudioBuffer<float> alone (1, length);
        alone.copyFrom (0, 0, signal, 1, 0, length);
        mono.process (alone, length);

        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (std::memcmp (three.getReadPointer (0) + i, three.getReadPointer (2) + i, sizeof (float)), 0)
                << rate << " Hz, sample " << i;
            ASSERT_EQ (std::memcmp (three.getReadPointer (1) + i, alone.getReadPointer (0) + i, sizeof (float)), 0)
                << rate << " Hz, sample " << i;
        }
        EXPECT_EQ (three.getSample (0, length - 1), 0.0f);
    }
}

// EBU Tech 3341, the cases a short-term meter answers: stereo 1 kHz sines,
// steady (cases 1 and 2), and alternating 1.34 s at -20 dBFS with 1.66 s at
// -30 dBFS twenty times, whose 3 s short-term loudness is a steady -23 LUFS
// (case 9). Tolerance +-0.1 LU, at the common rates.
TEST (EbuTech3341, ShortTermLoudnessOfSteadyAndAlternatingTones)
{
    std::vector<ToneSequence::Segment> alternating;
    for (int i = 0; i < 20; ++i)
        alternating.insert (alternating.end(), { { 1.34, -20.0 }, { 1.66, -30.0 } });

    struct Case
    {
        const char* name;
        std::vector<ToneSequence::Segment> segments;
        double expected;
    };
    const Case cases[] = {
        { "case 1", { { 20.0, -23.0 } }, -23.0 },
        { "case 2", { { 20.0, -33.0 } }, -33.0 },
        { "case 9", alternating, -23.0 },
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            MeterHarness harness (rate, 2);
            const ToneSequence tone (c.segments, rate);
            double lowest = 1000.0, highest = -1000.0;
            harness.run (tone.duration(), tone, [&] (double time) {
                if (time >= 3.0 + 0.01)
                {
                    lowest = std::min (lowest, (double) harness.meter.getShortTermLoudness());
                    highest = std::max (highest, (double) harness.meter.getShortTermLoudness());
                }
            });
            EXPECT_NEAR (lowest, c.expected, 0.1) << c.name << " at " << rate;
            EXPECT_NEAR (highest, c.expected, 0.1) << c.name << " at " << rate;
            std::printf ("[ EBU 3341 ] %s @ %.0f Hz: short-term %.3f .. %.3f LUFS, expected %.1f +-0.1\n", c.name, rate,
                         lowest, highest, c.expected);
        }
    }
}

// EBU Tech 3341 case 10: a 3 s tone burst at -23 dBFS after silence of any
// length; the highest short-term reading must be -23 +-0.1 LUFS whatever the
// burst's phase against the meter's update grid.
TEST (EbuTech3341, MaximumShortTermLoudnessOfToneBursts)
{
    for (int k = 0; k < 20; ++k)
    {
        const double offset = 0.5 + k * 0.0173;
        const ToneSequence tone ({ { offset, -300.0 }, { 3.0, -23.0 }, { 1.0, -300.0 } }, 48000.0);
        MeterHarness harness (48000.0, 2);
        double highest = -1000.0;
        harness.run (tone.duration(), tone,
                     [&] (double) { highest = std::max (highest, (double) harness.meter.getShortTermLoudness()); });
        EXPECT_NEAR (highest, -23.0, 0.1) << "offset " << offset;
        if (k % 5 == 0)
            std::printf ("[ EBU 3341 ] case 10, offset %.4f s: max short-term %.3f LUFS, expected -23.0 +-0.1\n",
                         offset, highest);
    }
}

// EBU Tech 3342, the synthetic loudness-range cases: stereo 1 kHz tones in
// 20 s segments. Tolerance +-1 LU.
TEST (EbuTech3342, LoudnessRangeOfToneSequences)
{
    struct Case
    {
        const char* name;
        std::vector<ToneSequence::Segment> segments;
        double expected;
    };
    const Case cases[] = {
        { "case 1", { { 20.0, -20.0 }, { 20.0, -30.0 } }, 10.0 },
        { "case 2", { { 20.0, -20.0 }, { 20.0, -15.0 } }, 5.0 },
        { "case 3", { { 20.0, -40.0 }, { 20.0, -20.0 } }, 20.0 },
        { "case 4", { { 20.0, -50.0 }, { 20.0, -35.0 }, { 20.0, -20.0 }, { 20.0, -35.0 }, { 20.0, -50.0 } }, 15.0 },
    };
    for (double rate : { 44100.0, 48000.0 })
    {
        for (const auto& c : cases)
        {
            MeterHarness harness (rate, 2);
            const ToneSequence tone (c.segments, rate);
            harness.run (tone.duration(), tone);
            const double range = harness.meter.getLoudnessRange();
            EXPECT_NEAR (range, c.expected, 1.0) << c.name << " at " << rate;
            std::printf ("[ EBU 3342 ] %s @ %.0f Hz: range %.2f LU, expected %.0f +-1\n", c.name, rate, range,
                         c.expected);
        }
    }
}

TEST (LoudnessMeter, ChoosesAStepRateThatDividesTheSampleRate)
{
    // Visible through the first short-term value: it appears after one step.
    struct Case
    {
        double rate;
        int blockSize, expectedSamplesPerStep;
    };
    const Case cases[] = { { 48000.0, 64, 32 },
                           { 44100.0, 64, 30 },
                           { 96000.0, 64, 32 },
                           { 22050.0, 64, 21 },
                           { 48000.0, 512, 240 } /* hint 188 -> 190 -> 200 */ };
    for (const auto& c : cases)
    {
        MeterHarness harness (c.rate, 1, c.blockSize);
        harness.block.setSize (1, 1);
        const ToneSequence tone ({ { 1.0, -10.0 } }, c.rate);
        int steps = 0;
        harness.run (1.0, tone, [&] (double) {
            if (harness.meter.getShortTermLoudness() > -300.0f && steps == 0)
                steps = (int) harness.position;
        });
        EXPECT_EQ (steps, c.expectedSamplesPerStep) << c.rate << " / " << c.blockSize;
    }
}

TEST (LoudnessMeter, SilenceAndEmptyBlocks)
{
    MeterHarness harness (48000.0, 2);
    harness.run (4.0, [] (int, long long) { return 0.0f; });
    EXPECT_EQ (harness.meter.getShortTermLoudness(), -300.0f);
    EXPECT_EQ (harness.meter.getLoudnessRange(), 0.0f);

    const ToneSequence tone ({ { 4.0, -20.0 } }, 48000.0);
    harness.run (4.0, tone);
    const float before = harness.meter.getShortTermLoudness();
    juce::dsp::AudioBlock<float> empty (harness.block.getArrayOfWritePointers(), 2, 0);
    harness.meter.process (juce::dsp::ProcessContextReplacing<float> (empty));
    EXPECT_EQ (harness.meter.getShortTermLoudness(), before);

    // A full-scale 997 Hz sine on one channel reads about -3 LUFS.
    MeterHarness oneChannel (48000.0, 2);
    const ToneSequence full ({ { 4.0, 0.0 } }, 48000.0, 997.0);
    oneChannel.run (4.0, [&] (int channel, long long i) { return channel == 0 ? full (0, i) : 0.0f; });
    EXPECT_NEAR (oneChannel.meter.getShortTermLoudness(), -3.0, 0.1);
}

// A steady tone: the first 29 gating points read low while the window fills
// and stay in the histogram; once they are under a tenth of all gated values
// (from the 291st point on) the range is 0.
TEST (LoudnessMeter, RangeOfASteadyToneSettlesToZeroAtThe291stGatingPoint)
{
    MeterHarness harness (48000.0, 2);
    const ToneSequence tone ({ { 40.0, -20.0 } }, 48000.0);
    harness.run (29.0, tone);
    EXPECT_GT (harness.meter.getLoudnessRange(), 0.05f) << "after 290 gating points";
    harness.run (0.1, tone);
    EXPECT_EQ (harness.meter.getLoudnessRange(), 0.0f) << "after 291 gating points";
}

TEST (LoudnessMeter, ValuesBelowTheAbsoluteGateLeaveTheRangeAlone)
{
    MeterHarness harness (48000.0, 2);
    const ToneSequence quiet ({ { 10.0, -80.0 } }, 48000.0);
    harness.run (10.0, quiet);
    EXPECT_NEAR (harness.meter.getShortTermLoudness(), -80.0, 0.1);
    EXPECT_EQ (harness.meter.getLoudnessRange(), 0.0f);
}

TEST (LoudnessMeter, PrepareClearsTheMeasurement)
{
    MeterHarness harness (48000.0, 2);
    const ToneSequence steps ({ { 10.0, -20.0 }, { 10.0, -30.0 } }, 48000.0);
    harness.run (20.0, steps);
    ASSERT_GT (harness.meter.getLoudnessRange(), 5.0f);
    harness.meter.prepare ({ 48000.0, 64, 2 });
    EXPECT_EQ (harness.meter.getShortTermLoudness(), -300.0f);
    EXPECT_EQ (harness.meter.getLoudnessRange(), 0.0f);
}
