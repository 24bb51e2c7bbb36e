// The bundle under a hostile host: random block sizes from 1 to 8192 samples,
// re-preparation at many sample rates (odd ones included), mono and stereo in
// turn, bypass toggled on every block, and input that holds NaN, infinities,
// denormals and full-scale square waves.
//
// QUELMIRA_STRESS_SECONDS sets how much audio is pushed through in all
// (default 66 s: each rate once, in well under a minute). For the long run:
//   QUELMIRA_STRESS_SECONDS=600 quelmira_host_tests --gtest_filter='Stress*'

#include "engine/processor/FftSizes.h"
#include "tests/host/HostFixture.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
constexpr int maxHostBlock = 8192;

double stressSeconds()
{
    if (const char* text = std::getenv ("QUELMIRA_STRESS_SECONDS"))
        if (const double seconds = std::atof (text); seconds > 0.0)
            return seconds;
    return 66.0;
}

/** What a stretch of the test input holds. */
enum class Stretch
{
    speech, // harmonic voice-like tone with a syllable envelope and a little noise
    silence,
    nan,        // NaN on every channel
    infinity,   // alternating +inf and -inf
    denormal,   // values around 1e-40
    squareWave, // full scale, 100 Hz
};

bool isBad (Stretch kind)
{
    return kind == Stretch::nan || kind == Stretch::infinity;
}

struct StressInput
{
    juce::AudioBuffer<float> samples;
    /** Half-open ranges of non-finite input samples. */
    std::vector<juce::Range<int>> badRanges;
    /** One flag per sample: the input here is voice-like and finite. */
    std::vector<bool> speechLike;
};

StressInput makeInput (int channels, int length, double rate, juce::Random& random)
{
    StressInput input;
    input.samples.setSize (channels, length);
    input.speechLike.assign ((size_t) length, false);
    const double pi = juce::MathConstants<double>::pi;

    for (int start = 0; start < length;)
    {
        // Stretches of 50 ms to 1 s; the hostile ones are short, as real faults are.
        const int pick = random.nextInt (12);
        const Stretch kind = pick < 6    ? Stretch::speech
                             : pick == 6 ? Stretch::silence
                             : pick == 7 ? Stretch::nan
                             : pick == 8 ? Stretch::infinity
                             : pick == 9 ? Stretch::denormal
                                         : Stretch::squareWave;
        const double seconds =
            kind == Stretch::speech ? 0.4 + 0.6 * random.nextDouble() : 0.05 + 0.2 * random.nextDouble();
        const int count = std::min (length - start, std::max (1, (int) (seconds * rate)));

        for (int c = 0; c < channels; ++c)
        {
            auto* x = input.samples.getWritePointer (c);
            for (int i = start; i < start + count; ++i)
            {
                const double t = (double) i / rate;
                switch (kind)
                {
                    case Stretch::speech:
                    {
                        // Harmonics of 140 Hz under 4 kHz, falling 6 dB per octave,
                        // with a 4 Hz syllable envelope.
                        double v = 0.0;
                        for (int h = 1; h * 140.0 < 4000.0; ++h)
                            v += std::sin (2.0 * pi * 140.0 * h * t + 0.3 * h) / h;
                        const double envelope = 0.55 + 0.45 * std::sin (2.0 * pi * 4.0 * t);
                        x[i] = (float) (0.12 * envelope * v) + 0.002f * (random.nextFloat() - 0.5f);
                        break;
                    }
                    case Stretch::silence: x[i] = 0.0f; break;
                    case Stretch::nan: x[i] = std::numeric_limits<float>::quiet_NaN(); break;
                    case Stretch::infinity:
                        x[i] =
                            (i & 1) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
                        break;
                    case Stretch::denormal: x[i] = ((i & 1) ? 1.0f : -1.0f) * 1.0e-40f * (float) (1 + (i % 7)); break;
                    case Stretch::squareWave: x[i] = std::fmod (t * 100.0, 1.0) < 0.5 ? 1.0f : -1.0f; break;
                }
            }
        }
        if (isBad (kind))
            input.badRanges.push_back ({ start, start + count });
        if (kind == Stretch::speech)
            std::fill (input.speechLike.begin() + start, input.speechLike.begin() + start + count, true);
        start += count;
    }
    return input;
}

/** Block sizes spread evenly over octaves, so that tiny blocks are as common as huge ones. */
int randomBlockSize (juce::Random& random)
{
    const double octaves = std::log2 ((double) maxHostBlock);
    return juce::jlimit (1, maxHostBlock, (int) std::exp2 (random.nextDouble() * octaves + 0.5 * random.nextDouble()));
}

/** Where the strongest sample of the output lies (channel 0). */
int peakPosition (const juce::AudioBuffer<float>& output)
{
    int best = -1;
    float peak = 0.0f;
    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        if (std::abs (output.getSample (0, i)) > peak)
        {
            peak = std::abs (output.getSample (0, i));
            best = i;
        }
    }
    return best;
}

/** Second difference: what a sample adds beyond the straight line through the
    two before it. A click is a step, and a step shows here at its full size,
    while a smooth signal's second difference stays near A (2 pi f / rate)^2. */
double secondDifference (const float* x, int n)
{
    return std::abs ((double) x[n] - 2.0 * x[n - 1] + x[n - 2]);
}
} // namespace

class StressHostTest : public HostFixture
{
protected:
    /** Renders an impulse after a short silence through host blocks of 512 and
        returns its delay as the position of the output peak. */
    static int impulseDelay (juce::AudioPluginInstance& plugin, int channels, int expectedLatency)
    {
        const int onset = 3000;
        juce::AudioBuffer<float> input (channels, onset + expectedLatency + 4096);
        input.clear();
        for (int c = 0; c < channels; ++c)
            input.setSample (c, onset, 0.5f);
        return peakPosition (PluginHost::render (plugin, input, 512)) - onset;
    }
};

TEST_F (StressHostTest, RandomBlocksRatesLayoutsBypassAndHostileInput)
{
    juce::Random random (20261213);
    auto plugin = loadPlugin (2, 48000.0, maxHostBlock);
    ASSERT_NE (plugin, nullptr);
    auto* bypass = PluginHost::findParameter (*plugin, "bypass");
    ASSERT_NE (bypass, nullptr);

    const double rates[] = { 44100.0, 22050.0, 37800.0, 192000.0, 48000.0, 96000.0,
                             32000.0, 88200.0, 24000.0, 176400.0, 50000.0 };
    const double totalSeconds = stressSeconds();
    const double secondsPerRun = std::min (6.0, totalSeconds);
    double rendered = 0.0;
    double worstClickRatio = 0.0;
    int runs = 0, toggles = 0;

    for (int run = 0; rendered < totalSeconds; ++run, ++runs)
    {
        const double rate = rates[(size_t) run % std::size (rates)];
        const int channels = 1 + random.nextInt (2);
        SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s), run "
                      + juce::String (run));

        bypass->setValueNotifyingHost (0.0f);
        ASSERT_TRUE (PluginHost::prepare (*plugin, channels, rate, maxHostBlock));
        const int expectedLatency = FftSizes::forSampleRate (rate).noiseReduction;
        const int latency = settledLatency (*plugin, expectedLatency);
        EXPECT_EQ (latency, expectedLatency);

        // The delay the host compensates must be the one the audio has,
        // processed and bypassed alike.
        EXPECT_EQ (impulseDelay (*plugin, channels, latency), latency) << "processed";
        bypass->setValueNotifyingHost (1.0f);
        EXPECT_EQ (impulseDelay (*plugin, channels, latency), latency) << "bypassed";

        const int length = (int) (secondsPerRun * rate);
        auto input = makeInput (channels, length, rate, random);
        juce::AudioBuffer<float> output (channels, length);
        juce::AudioBuffer<float> block (channels, maxHostBlock);
        juce::MidiBuffer midi;
        std::vector<int> toggleAt;
        bool bypassed = true;

        for (int offset = 0; offset < length;)
        {
            const int count = std::min (length - offset, randomBlockSize (random));
            bypassed = ! bypassed;
            bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
            toggleAt.push_back (offset);

            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), channels, count);
            for (int c = 0; c < channels; ++c)
                view.copyFrom (c, 0, input.samples, c, offset, count);
            plugin->processBlock (view, midi);
            for (int c = 0; c < channels; ++c)
                output.copyFrom (c, offset, view, c, 0, count);
            offset += count;
        }
        toggles += (int) toggleAt.size();

        // Output may be non-finite only while a bad stretch can still be in an
        // analysis window or filter: from its start until one second plus the
        // latency after its end.
        std::vector<bool> mayBeBad ((size_t) length, false);
        for (const auto& range : input.badRanges)
            for (int i = range.getStart(); i < std::min (length, range.getEnd() + latency + (int) rate); ++i)
                mayBeBad[(size_t) i] = true;
        int nonFinite = 0, firstNonFinite = -1;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                if (! mayBeBad[(size_t) i] && ! std::isfinite (output.getSample (c, i)))
                    if (nonFinite++ == 0)
                        firstNonFinite = i;
        EXPECT_EQ (nonFinite, 0) << "first at sample " << firstNonFinite << " of " << length;

        // Clicks: at each toggle that falls on voice-like input (and its
        // surroundings), the output's second difference must stay within what
        // the signal itself shows within 5 ms: the input's largest, scaled by
        // how much louder the output is, or the output's own largest away from
        // every toggle (the equaliser tilts the spectrum, which the level
        // alone does not capture). A hard switch between signals that differ
        // in gain puts a step of (g - 1) x into the output only at the toggles,
        // up to 90 times that bound here.
        const int window = (int) (0.005 * rate);
        const double tolerance = 1.25;
        std::vector<bool> nearToggle ((size_t) length, false);
        for (const int t : toggleAt)
            for (int n = std::max (0, t - 1); n <= std::min (length - 1, t + 2); ++n)
                nearToggle[(size_t) n] = true;

        for (const int t : toggleAt)
        {
            const int from = t - latency - window, to = t - latency + window;
            if (from < 2 || to >= length || t + window >= length)
                continue;
            if (! std::all_of (input.speechLike.begin() + from - 2, input.speechLike.begin() + to,
                               [] (bool b) { return b; }))
                continue;
            if (std::any_of (mayBeBad.begin() + t - window, mayBeBad.begin() + t + window, [] (bool b) { return b; }))
                continue;

            for (int c = 0; c < channels; ++c)
            {
                const float* x = input.samples.getReadPointer (c);
                const float* y = output.getReadPointer (c);
                double inputOwn = 0.0, inputPeak = 0.0, outputPeak = 0.0, outputOwn = 0.0, click = 0.0;
                for (int n = from; n < to; ++n)
                {
                    inputOwn = std::max (inputOwn, secondDifference (x, n));
                    inputPeak = std::max (inputPeak, (double) std::abs (x[n]));
                    outputPeak = std::max (outputPeak, (double) std::abs (y[n + latency]));
                    if (! nearToggle[(size_t) (n + latency)])
                        outputOwn = std::max (outputOwn, secondDifference (y, n + latency));
                }
                for (int n = t; n <= t + 1; ++n)
                    click = std::max (click, secondDifference (y, n));
                const double allowed =
                    tolerance
                    * std::max (inputOwn * std::max (1.0, outputPeak / std::max (inputPeak, 1.0e-9)), outputOwn);
                worstClickRatio = std::max (worstClickRatio, click / allowed);
                EXPECT_LE (click, allowed) << "toggle at output sample " << t << ", channel " << c;
            }
        }
        rendered += secondsPerRun;
    }

    std::cout << "[ stress   ] " << rendered << " s of audio in " << runs << " runs, " << toggles
              << " bypass toggles; worst click / allowed = " << worstClickRatio << std::endl;
}
