// The loudness boost's sample-peak safeguard: boosted onsets that the
// mean-level limiter lets through leave at or below the ceiling in every
// channel, and a render in which no sample reaches the ceiling is, bit for
// bit, what the limiter gave before the safeguard existed.

#include "engine/loudness_boost/LimiterProcessor.h"
#include "engine/processor/Gates.h"
#include "tests/engine/compressor/ParameterTreeFixture.h"

#include <cmath>
#include <functional>

namespace
{
/** Unguarded, the limiter as it was before the safeguard: the boost gain,
    then the mean-level limiter, its meters and their publication, and nothing
    else. Guarded, the safeguard as its definition reads, one sample at a time:
    where the limited sample's largest channel passes the ceiling, the
    reduction steps to the one that puts it on the ceiling. */
class ReferenceLimiter
{
public:
    ReferenceLimiter (double rate, int maximumBlockSize, int numChannels, float gainDb, bool isGuarded)
        : guarded (isGuarded)
    {
        setGainDecibels (gainDb);
        boostGain.setRampDurationSeconds (Limiter::rampSeconds);
        boostGain.prepare ({ rate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
        coefficients.update (Limiter::attackMs, Limiter::releaseMs, Limiter::meterTimeMs, (float) rate);
    }

    void setGainDecibels (float gainDb) { boostGain.setGainLinear (juce::Decibels::decibelsToGain (gainDb)); }

    void process (juce::dsp::AudioBlock<float> block)
    {
        boostGain.process (juce::dsp::ProcessContextReplacing<float> (block));
        if (guarded)
            return limitGuarded (block);
        const int numChannels = (int) block.getNumChannels();
        const int numSamples = (int) block.getNumSamples();
        const auto settings = coefficients.settings (Limiter::threshold, Limiter::knee, Limiter::ratio);
        const float meter = coefficients.meter;
        float levels[Dynamics::maxChunk], reductions[Dynamics::maxChunk], gains[Dynamics::maxChunk];

        for (int start = 0; start < numSamples; start += Dynamics::maxChunk)
        {
            const int count = juce::jmin (Dynamics::maxChunk, numSamples - start);
            const auto chunk = block.getSubBlock ((size_t) start, (size_t) count);
            Dynamics::measureLevels (chunk, levels);
            for (int n = 0; n < count; ++n)
            {
                const float level = levels[n];
                inputLevelDb = Dynamics::smooth (inputLevelDb, level, meter);
                const float gainReductionDb = gainComputer.next (level, settings);
                outputLevelDb = Dynamics::smooth (outputLevelDb, level - gainReductionDb, meter);
                reductions[n] = gainReductionDb;
                if ((start + n) % Metering::publishInterval == 0)
                {
                    publishedInput = inputLevelDb;
                    publishedOutput = outputLevelDb;
                }
            }
            Dynamics::reductionGains (reductions, count, gains);
            for (int c = 0; c < numChannels; ++c)
                for (int n = 0; n < count; ++n)
                    chunk.getChannelPointer ((size_t) c)[n] *= gains[n];
        }
    }

    float reductionDb() const { return gainComputer.getReductionDb(); }

    float publishedInput = 0.0f, publishedOutput = 0.0f;

private:
    void limitGuarded (juce::dsp::AudioBlock<float> block)
    {
        const auto settings = coefficients.settings (Limiter::threshold, Limiter::knee, Limiter::ratio);
        for (size_t n = 0; n < block.getNumSamples(); ++n)
        {
            double sum = 0.0;
            float peak = 0.0f;
            for (size_t c = 0; c < block.getNumChannels(); ++c)
            {
                sum += std::abs (block.getSample ((int) c, (int) n));
                peak = std::max (peak, std::abs (block.getSample ((int) c, (int) n)));
            }
            const float level = Dynamics::levelDb (sum, (int) block.getNumChannels());
            float reduction = gainComputer.next (level, settings);
            float gain = Dynamics::decibelsToGain (-reduction);
            if (peak * gain > Limiter::ceiling)
            {
                reduction = 20.0f * std::log10 (peak / Limiter::ceiling);
                gainComputer.setReductionDb (reduction);
                gain = Limiter::ceiling / peak;
            }
            inputLevelDb = Dynamics::smooth (inputLevelDb, level, coefficients.meter);
            outputLevelDb = Dynamics::smooth (outputLevelDb, level - reduction, coefficients.meter);
            if (n % Metering::publishInterval == 0)
            {
                publishedInput = inputLevelDb;
                publishedOutput = outputLevelDb;
            }
            for (size_t c = 0; c < block.getNumChannels(); ++c)
                block.getChannelPointer (c)[n] *= gain;
        }
    }

    bool guarded;
    juce::dsp::Gain<float> boostGain;
    Dynamics::Coefficients coefficients;
    Dynamics::GainComputer gainComputer;
    float inputLevelDb = -80.0f, outputLevelDb = -80.0f;
};

/** The module in static mode at a boost gain, prepared at a rate and a channel
    count, with the unguarded and the guarded reference beside it. */
struct Boosted
{
    static constexpr int maximumBlockSize = 512;

    Boosted (double rate, int numChannels, float gainDb)
        : reference (rate, maximumBlockSize, numChannels, gainDb, false),
          guarded (rate, maximumBlockSize, numChannels, gainDb, true)
    {
        state.parameters = &host.parameters;
        module = std::make_unique<LimiterProcessor> (state);
        host.set ("loudness_gain", gainDb);
        module->prepare ({ rate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
    }

    /** Runs one block through all three. */
    void process (const juce::AudioBuffer<float>& input, int start, int count)
    {
        for (auto* buffer : { &output, &referenceOutput, &guardedOutput })
            for (int c = 0; c < input.getNumChannels(); ++c)
                buffer->copyFrom (c, start, input, c, start, count);
        juce::dsp::AudioBlock<float> block (output);
        auto sub = block.getSubBlock ((size_t) start, (size_t) count);
        module->process (juce::dsp::ProcessContextReplacing<float> (sub));
        reference.process (juce::dsp::AudioBlock<float> (referenceOutput).getSubBlock ((size_t) start, (size_t) count));
        guarded.process (juce::dsp::AudioBlock<float> (guardedOutput).getSubBlock ((size_t) start, (size_t) count));
    }

    void setLength (int numChannels, int numSamples)
    {
        for (auto* buffer : { &output, &referenceOutput, &guardedOutput })
            buffer->setSize (numChannels, numSamples);
    }

    ParameterTreeProcessor host;
    LimiterState state;
    std::unique_ptr<LimiterProcessor> module;
    ReferenceLimiter reference, guarded;
    juce::AudioBuffer<float> output, referenceOutput, guardedOutput;
};

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}

/** 100 ms of silence, then a transient (its value at t seconds after the
    onset, per channel), 400 ms in all. */
juce::AudioBuffer<float> afterSilence (double rate, int numChannels,
                                       const std::function<float (double t, int channel)>& transient)
{
    const int onset = (int) (0.1 * rate);
    juce::AudioBuffer<float> buffer (numChannels, (int) (0.4 * rate));
    buffer.clear();
    for (int c = 0; c < numChannels; ++c)
        for (int i = onset; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, transient ((double) (i - onset) / rate, c));
    return buffer;
}

constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** A click (a 0.3 ms decaying alternation), then a quiet 200 Hz tone from 20 ms on. */
float click (double t, int)
{
    const double tone = t > 0.02 ? 0.03 * std::sin (twoPi * 200.0 * t) : 0.0;
    const double burst =
        t < 0.002 ? 0.2 * std::exp (-t / 0.0003) * std::cos (juce::MathConstants<double>::pi * t * 44100.0) : 0.0;
    return (float) (burst + tone);
}

/** A breath pop on a plosive: a 90 Hz wave starting at its crest (the
    pressure step on the microphone), decaying over 12 ms, into a vowel-like
    140 Hz tone with a few harmonics. */
float plosive (double t, int)
{
    double vowel = 0.0;
    for (int h = 1; h <= 5; ++h)
        vowel += 0.02 / h * std::sin (twoPi * 140.0 * h * t + h);
    return (float) (0.12 * std::cos (twoPi * 90.0 * t) * std::exp (-t / 0.012) + std::min (1.0, t / 0.03) * vowel);
}
} // namespace

// Quiet speech boosted by 20 dB: the limiter's 0.5 ms attack on the mean level
// lets a sharp onset, or a peak in one channel of two, pass full scale.
TEST (LoudnessBoostSafeguard, BoostedOnsetsLeaveAtOrBelowTheCeilingAndRecover)
{
    struct Case
    {
        const char* name;
        float (*transient) (double, int);
        bool leftOnly;
    };
    const Case cases[] = { { "click", click, false },
                           { "plosive", plosive, false },
                           { "plosive, left only", plosive, true } };

    for (double rate : { 44100.0, 48000.0 })
        for (int numChannels : { 1, 2 })
            for (const auto& test : cases)
            {
                if (test.leftOnly && numChannels == 1)
                    continue;
                SCOPED_TRACE (juce::String (test.name) + ", " + juce::String (rate) + " Hz, "
                              + juce::String (numChannels) + " channels");
                const auto input = afterSilence (rate, numChannels, [&] (double t, int c) {
                    return test.leftOnly && c == 1 ? 0.0f : test.transient (t, c);
                });
                Boosted boosted (rate, numChannels, 20.0f);
                boosted.setLength (numChannels, input.getNumSamples());
                float largestLevelDifference = 0.0f;
                for (int start = 0; start < input.getNumSamples(); start += 441)
                {
                    boosted.process (input, start, juce::jmin (441, input.getNumSamples() - start));
                    largestLevelDifference = std::max (
                        { largestLevelDifference, std::abs (boosted.state.inputLevel - boosted.guarded.publishedInput),
                          std::abs (boosted.state.outputLevel - boosted.guarded.publishedOutput) });
                }

                ASSERT_GT (peakOf (boosted.referenceOutput), 1.0f) << "the limiter alone passes full scale";
                EXPECT_LE (peakOf (boosted.output), Limiter::ceiling);
                EXPECT_GE (peakOf (boosted.output), 0.999f * Limiter::ceiling)
                    << "no more reduction than the ceiling needs";

                // Step and release as the one-sample-at-a-time reference takes them,
                // whatever the chunk and block boundaries.
                float largestDifference = 0.0f;
                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < input.getNumSamples(); ++i)
                        largestDifference =
                            std::max (largestDifference, std::abs (boosted.output.getSample (c, i)
                                                                   - boosted.guardedOutput.getSample (c, i)));
                EXPECT_LT (largestDifference, 1e-5f);
                EXPECT_LT (largestLevelDifference, 1e-3f) << "the published levels follow the raised reduction";

                // The release has brought the reduction back to the limiter's own by the end.
                const int last = input.getNumSamples() - 1;
                EXPECT_NEAR (boosted.output.getSample (0, last), boosted.referenceOutput.getSample (0, last), 1e-4f);
            }
}

// Loud enough to hold the limiter several dB into reduction, with the boost
// gain ramping part of the way, yet no sample reaches the ceiling: the output,
// the published levels and the reduction are exactly the limiter's alone.
TEST (LoudnessBoostSafeguard, RenderThatNeverReachesTheCeilingIsUnchanged)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int numChannels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (numChannels) + " channels");
            juce::AudioBuffer<float> input (numChannels, (int) rate);
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    const double t = i / rate, swell = 0.5 - 0.5 * std::cos (twoPi * 2.0 * t); // 250 ms rises
                    const double wave = std::sin (twoPi * 180.0 * t + c) + 0.3 * std::sin (twoPi * 2300.0 * t);
                    input.setSample (c, i, (float) ((c == 0 ? 0.1 : 0.07) * swell * wave));
                }

            Boosted boosted (rate, numChannels, 20.0f);
            boosted.setLength (numChannels, input.getNumSamples());
            float largestReduction = 0.0f;
            const int blockSizes[] = { 1, 37, 64, 65, 200, 512 };
            for (int start = 0, b = 0; start < input.getNumSamples(); ++b)
            {
                if (start >= input.getNumSamples() / 2 && boosted.state.currentGain.load() > 15.0f)
                {
                    boosted.host.set ("loudness_gain", 14.0f);
                    for (auto* reference : { &boosted.reference, &boosted.guarded })
                        reference->setGainDecibels (boosted.state.currentGain.load());
                }
                const int count = juce::jmin (blockSizes[b % 6], input.getNumSamples() - start);
                boosted.process (input, start, count);
                start += count;

                const auto& limiter = boosted.module->getLimiter();
                ASSERT_EQ (limiter.getGainReductionDb(), boosted.reference.reductionDb()) << "at " << start;
                ASSERT_EQ (boosted.state.inputLevel.load(), boosted.reference.publishedInput) << "at " << start;
                ASSERT_EQ (boosted.state.outputLevel.load(), boosted.reference.publishedOutput) << "at " << start;
                largestReduction = std::max (largestReduction, limiter.getGainReductionDb());
            }

            ASSERT_LE (peakOf (boosted.referenceOutput), Limiter::ceiling) << "nothing for the safeguard to catch";
            ASSERT_GT (largestReduction, 3.0f) << "the limiter works hard";
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_EQ (boosted.output.getSample (c, i), boosted.referenceOutput.getSample (c, i))
                        << "channel " << c << ", sample " << i;
        }
}
