// Cross-check against libebur128, an independent BS.1770 / EBU R128
// implementation, on speech-like signals.
#include "tests/engine/loudness/MeterHarness.h"

#include <gtest/gtest.h>

#if QUELMIRA_HAVE_EBUR128
#include <ebur128.h>
#endif

#include <random>

namespace
{
/** Deterministic speech-like stereo signal: noise shaped by two resonances
    (formant-like), chopped into 4-6 syllables per second with random
    strengths, grouped in phrases of about 2 s separated by short pauses. */
class SpeechLikeSignal
{
public:
    SpeechLikeSignal (double rate, double seconds, unsigned seed) : sampleRate (rate)
    {
        std::mt19937 random (seed);
        std::normal_distribution<float> noise (0.0f, 1.0f);
        std::uniform_real_distribution<double> uniform (0.0, 1.0);

        const auto length = (size_t) (seconds * rate);
        for (auto& channel : samples)
            channel.resize (length);

        juce::dsp::IIR::Filter<float> formants[2][2];
        for (int c = 0; c < 2; ++c)
        {
            formants[c][0].coefficients =
                juce::dsp::IIR::Coefficients<float>::makeBandPass (rate, (float) (500.0 + 40.0 * c), 2.0f);
            formants[c][1].coefficients = juce::dsp::IIR::Coefficients<float>::makeBandPass (rate, 1800.0, 3.0);
        }

        double syllableEnd = 0.0, syllableLength = 0.2, strength = 0.0, phraseEnd = 2.0, phraseLevel = 1.0;
        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            if (t >= phraseEnd)
            {
                phraseEnd = t + 1.2 + 2.0 * uniform (random);
                phraseLevel = std::pow (10.0, (-12.0 * uniform (random)) / 20.0);
            }
            if (t >= syllableEnd)
            {
                syllableLength = 0.16 + 0.09 * uniform (random);
                syllableEnd = t + syllableLength;
                // A pause now and then between phrases.
                strength = (phraseEnd - t < 0.35) ? 0.0 : phraseLevel * (0.2 + 0.8 * uniform (random));
            }
            const double phase = 1.0 - (syllableEnd - t) / syllableLength;
            const double envelope = strength * std::pow (std::sin (juce::MathConstants<double>::pi * phase), 2.0);
            const float source = noise (random);
            for (int c = 0; c < 2; ++c)
            {
                const float voiced =
                    formants[c][0].processSample (source) + 0.5f * formants[c][1].processSample (source);
                samples[(size_t) c][i] = (float) (0.3 * envelope) * voiced;
            }
        }
    }

    float operator() (int channel, long long index) const { return samples[(size_t) channel][(size_t) index]; }
    size_t size() const { return samples[0].size(); }

    double sampleRate;
    std::vector<float> samples[2];
};
} // namespace

TEST (ReferenceMeter, AgreesWithLibebur128OnSpeechLikeSignals)
{
#if ! QUELMIRA_HAVE_EBUR128
    GTEST_SKIP() << "libebur128 not found at configure time";
#else
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const SpeechLikeSignal signal (rate, 40.0, 7u + (unsigned) rate);
        MeterHarness harness (rate, 2);

        ebur128_state* reference = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_S | EBUR128_MODE_LRA);
        ASSERT_NE (reference, nullptr);
        std::vector<float> interleaved;

        double worstShortTerm = 0.0;
        int compared = 0;
        long long fed = 0;
        harness.run ((double) signal.size() / rate, signal, [&] (double time) {
            interleaved.clear();
            for (; fed < harness.position; ++fed)
                for (int c = 0; c < 2; ++c)
                    interleaved.push_back (signal (c, fed));
            ebur128_add_frames_float (reference, interleaved.data(), interleaved.size() / 2);

            // Compare where a meter step ends exactly at the block end.
            const long long samplesPerStep = rate == 44100.0 ? 30 : 32;
            if (time > 3.0 && harness.position % samplesPerStep == 0 && harness.position % 4800 < 64)
            {
                double expected = 0.0;
                ebur128_loudness_shortterm (reference, &expected);
                worstShortTerm = std::max (worstShortTerm, std::abs (harness.meter.getShortTermLoudness() - expected));
                ++compared;
            }
        });

        double expectedRange = 0.0;
        ebur128_loudness_range (reference, &expectedRange);
        ebur128_destroy (&reference);

        EXPECT_GT (compared, 50) << rate;
        // libebur128 designs its K-weighting from its own analog constants,
        // about 0.02 dB off the published response at 96 kHz.
        EXPECT_LT (worstShortTerm, 0.05) << rate;
        // The range histories differ by design: ours keeps the first 3 s,
        // whose window is still filling, libebur128 waits for a full window.
        // Within the +-1 LU that EBU Tech 3342 allows.
        EXPECT_NEAR (harness.meter.getLoudnessRange(), expectedRange, 1.0) << rate;
        std::printf (
            "[ libebur128 ] %.0f Hz: short-term worst difference %.4f LU over %d readings; range %.2f vs %.2f LU\n",
            rate, worstShortTerm, compared, harness.meter.getLoudnessRange(), expectedRange);
    }
#endif
}
