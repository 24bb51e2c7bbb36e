#include "engine/compressor/CompressorProcessor.h"
#include "tests/engine/compressor/ParameterTreeFixture.h"

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
double coefficient (double ms, double rate)
{
    return std::exp (-1.0 / (ms * rate * 0.001));
}

class CompressorModule : public ::testing::Test
{
protected:
    CompressorModule()
    {
        state.parameters = &host.parameters;
        module = std::make_unique<CompressorProcessor> (state);
        prepare (48000.0);
    }

    void prepare (double rate) { module->prepare ({ rate, 64, 2 }); }

    /** Runs blocks of a DC level (mean absolute level in dB) through the module. */
    void run (float levelDb, int numSamples, int blockSize = 64)
    {
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.setSize (2, n, false, false, true);
            fillLevel (buffer, levelDb);
            juce::dsp::AudioBlock<float> block (buffer);
            module->process (contextOf (block));
        }
    }

    /** Switches to static mode (freezing the current settings) and sets the curve. */
    void useStaticSettings (float threshold, float ratio, float knee, float attack, float release)
    {
        host.set ("compressor_static", 1.0f);
        host.set ("compressor_threshold", threshold);
        host.set ("compressor_ratio", ratio);
        host.set ("compressor_knee", knee);
        host.set ("compressor_attack", attack);
        host.set ("compressor_release", release);
    }

    const Compressor& compressor() const { return module->getCompressor(); }

    ParameterTreeProcessor host;
    CompressorState state;
    std::unique_ptr<CompressorProcessor> module;
    juce::AudioBuffer<float> buffer { 2, 64 };
};
} // namespace

TEST (CompressorCurve, SoftKneeAroundTheThreshold)
{
    // Knee 2 dB, threshold -20 dB, ratio 4.
    struct Case
    {
        float input, expectedReduction;
    };
    const Case cases[] = {
        { -40.0f, 0.0f },  { -21.0f, 0.0f }, { -20.5f, 0.046875f }, { -20.0f, 0.1875f },
        { -19.0f, 0.75f }, { -10.0f, 7.5f }, { 0.0f, 15.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.input - Dynamics::staticCurve (c.input, -20.0f, 2.0f, 4.0f), c.expectedReduction, 1e-5f)
            << c.input << " dB";
}

TEST (CompressorCurve, LevelIsTheMeanMagnitudeFlooredAtMinus90)
{
    EXPECT_NEAR (Dynamics::levelDb (2.0 * 0.1, 2), -20.0f, 1e-4f);
    EXPECT_NEAR (Dynamics::levelDb (0.5 + 0.0, 2), 20.0f * std::log10 (0.25f), 1e-4f);
    EXPECT_EQ (Dynamics::levelDb (0.0, 2), -90.0f);
    EXPECT_EQ (Dynamics::levelDb (std::nan (""), 2), -90.0f);
}

TEST (CompressorCurve, BlockLevelsMatchTheLibraryLogarithm)
{
    // Every octave from the floor to far above full scale, at several points
    // within each (the mantissa split has its seam at sqrt (1/2)), and the
    // values that must not reach the polynomial.
    std::vector<double> sums;
    for (double octave = std::ldexp (1.0, -30); octave < 1e6; octave *= 2.0)
        for (double f : { 1.0, 1.2, 1.41421356, 1.41421357, 1.7, 1.9999999 })
            sums.push_back (2.0 * octave * f);
    const double special[] = { 0.0, std::nan (""), -1.0, HUGE_VAL, 1e300 };
    sums.insert (sums.end(), std::begin (special), std::end (special));

    for (int channels : { 1, 2, 5 })
    {
        std::vector<float> levels (sums.size());
        Dynamics::levelsDb (sums.data(), (int) sums.size(), channels, levels.data());
        for (size_t i = 0; i < sums.size(); ++i)
        {
            const float expected = Dynamics::levelDb (sums[i], channels);
            if (std::isinf (expected))
                EXPECT_EQ (levels[i], expected) << sums[i];
            else
                EXPECT_NEAR (levels[i], expected, 2e-5f) << sums[i] << " over " << channels;
        }
    }
}

TEST (CompressorCurve, BlockGainsMatchTheLibraryExponential)
{
    // A fine sweep over every reduction the curve gives and beyond (an odd
    // count, so the last few take the short path), then the values that must
    // not reach the polynomial as they are.
    std::vector<float> reductions;
    for (float db = -3.0f; db < 200.0f; db += 0.0137f)
        reductions.push_back (db);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float special : { 0.0f, -0.0f, 1000.0f, nan, std::numeric_limits<float>::infinity(), 1e-30f })
        reductions.push_back (special);
    ASSERT_NE (reductions.size() % 4, 0u);

    std::vector<float> gains (reductions.size());
    Dynamics::reductionGains (reductions.data(), (int) reductions.size(), gains.data());
    for (size_t i = 0; i < reductions.size(); ++i)
    {
        const float expected = Dynamics::decibelsToGain (-reductions[i]);
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (gains[i])) << i;
        else if (expected < 1e-30f)
            EXPECT_LT (gains[i], 1e-30f) << reductions[i];
        else
            EXPECT_NEAR (gains[i], expected, 3e-7f * expected) << reductions[i] << " dB";
    }
    EXPECT_EQ (gains[gains.size() - 6], 1.0f); // no reduction, exactly unity
}

TEST_F (CompressorModule, BindsTheDefaultParameters)
{
    EXPECT_FLOAT_EQ (compressor().getThreshold(), -15.0f);
    EXPECT_FLOAT_EQ (compressor().getKnee(), 32.0f);
    EXPECT_FLOAT_EQ (compressor().getRatio(), 1.0f);
    EXPECT_FLOAT_EQ (compressor().getMakeUpDb(), 0.0f);
    EXPECT_NEAR (compressor().getAttackCoefficient(), coefficient (20.0, 48000.0), 1e-7);
    EXPECT_NEAR (compressor().getReleaseCoefficient(), coefficient (100.0, 48000.0), 1e-7);
    EXPECT_TRUE (state.curveChanged);
}

TEST_F (CompressorModule, MakeUpIsHalfTheReductionAtMinus12)
{
    struct Case
    {
        float threshold, ratio, expectedDb;
    };
    const Case cases[] = {
        { -15.0f, 1.0f, 0.0f }, { -15.0f, 3.0f, 1.0f }, { -30.0f, 2.0f, 4.5f }, { -5.0f, 4.0f, -2.625f }
    };
    for (const auto& c : cases)
    {
        useStaticSettings (c.threshold, c.ratio, 10.0f, 20.0f, 100.0f);
        EXPECT_NEAR (compressor().getMakeUpDb(), c.expectedDb, 1e-4f) << c.threshold << " / " << c.ratio;
    }
}

// Rising reduction follows the attack time, falling reduction the release
// time; the output is the input times the reduction and the make-up.
TEST_F (CompressorModule, AttackAndReleaseSmoothTheReduction)
{
    useStaticSettings (-20.0f, 4.0f, 2.0f, 10.0f, 200.0f);
    const double attack = coefficient (10.0, 48000.0), release = coefficient (200.0, 48000.0);
    const double makeUp = std::pow (10.0, compressor().getMakeUpDb() / 20.0);

    double expected = 0.0;
    for (int i = 0; i < 5; ++i)
    {
        run (-10.0f, 1, 1); // reduction target 7.5 dB
        expected = (1.0 - attack) * 7.5 + attack * expected;
        EXPECT_NEAR (compressor().getGainReductionDb(), expected, 1e-4) << "attack sample " << i;
    }
    EXPECT_NEAR (buffer.getSample (0, 0), std::pow (10.0, -10.0 / 20.0) * std::pow (10.0, -expected / 20.0) * makeUp,
                 1e-5);

    for (int i = 0; i < 5; ++i)
    {
        run (-40.0f, 1, 1); // target 0
        expected = release * expected;
        EXPECT_NEAR (compressor().getGainReductionDb(), expected, 1e-4) << "release sample " << i;
    }
}

TEST_F (CompressorModule, PublishesLevelsOnlyDuringSpeech)
{
    useStaticSettings (-20.0f, 4.0f, 2.0f, 1.0f, 1.0f);
    state.vadProbability = 0.75f;
    run (-10.0f, 64 * 20);
    EXPECT_EQ (state.inputLevel.load(), -80.0f);
    EXPECT_EQ (state.outputLevel.load(), -80.0f);
    EXPECT_GT (state.gainReduction.load(), 5.0f);

    state.vadProbability = 0.76f;
    run (-10.0f, 48000 * 2); // the display levels settle with 120 ms
    EXPECT_NEAR (state.inputLevel.load(), -10.0f, 0.1f);
    EXPECT_NEAR (state.outputLevel.load(), -17.5f, 0.1f);
}

TEST_F (CompressorModule, BypassedOrDisabledLeavesAudioAndEstimatesAlone)
{
    state.vadProbability = 1.0f;
    for (const char* off : { "bypass", "compression_enabled" })
    {
        host.set ("bypass", 0.0f);
        host.set ("compression_enabled", 1.0f);
        host.set (off, std::string (off) == "bypass" ? 1.0f : 0.0f);
        state.estimatedThreshold = 123.0f;
        state.inputLevel = 7.0f;
        run (-10.0f, 64 * 50);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 10), std::pow (10.0f, -0.5f)) << off;
        EXPECT_EQ (state.estimatedThreshold, 123.0f) << off;
        EXPECT_EQ (state.inputLevel.load(), 7.0f) << off;
    }
}

TEST_F (CompressorModule, FirstEstimateAfterResetUsesTheOneStoredLevel)
{
    state.vadProbability = 0.81f;
    run (-20.0f, 127);
    EXPECT_EQ (state.estimatedThreshold, -15.0f) << "no update before 128 samples";
    run (-20.0f, 1);
    EXPECT_FLOAT_EQ (state.estimatedThreshold, module->getSmoothedLevelDb() - 7.0f);
    EXPECT_FLOAT_EQ (compressor().getThreshold(), state.estimatedThreshold);
    EXPECT_FLOAT_EQ (state.estimatedRatio, 1.0f) << "fewer than six levels in every bin: target 1";

    // The gate compares in double: 0.8f itself (0.8000000119) still passes.
    state.vadProbability = 0.79f;
    const float before = state.estimatedThreshold;
    run (-40.0f, 128 * 10);
    EXPECT_EQ (state.estimatedThreshold, before);
}

// A level history of 8 s at -30 dB, then 1 s at -18 dB: the ratio target is
// (peak - mode) / 4 = 3 once six updates sit in the -18 dB bin, and the ratio
// estimate approaches it by 0.1 % per update; the threshold is the mean of
// the last 2500 levels less 7 dB.
TEST_F (CompressorModule, EstimatesFromTheLevelHistory)
{
    state.vadProbability = 1.0f;
    run (-30.0f, 48000 * 8);
    EXPECT_NEAR (state.estimatedThreshold, -37.0f, 0.01f);
    EXPECT_FLOAT_EQ (state.estimatedRatio, 1.0f) << "one populated bin: target 1";

    run (-18.0f, 48000);
    const int updates = 48000 / 128;
    // The smoothed level (30 ms) takes about 36 updates to reach the -18 dB
    // bin, passing through the -19 dB bin on its way (target 2.75 for a while).
    const double ratioLate = 3.0 - 2.0 * std::pow (0.999, updates - 45);
    const double ratioEarly = 3.0 - 2.0 * std::pow (0.999, updates - 20);
    EXPECT_GT (state.estimatedRatio, ratioLate);
    EXPECT_LT (state.estimatedRatio, ratioEarly);
    EXPECT_FLOAT_EQ (compressor().getRatio(), state.estimatedRatio);

    const double mean = (-18.0 * updates - 30.0 * (2500 - updates)) / 2500.0;
    EXPECT_NEAR (state.estimatedThreshold, mean - 7.0, 0.1);
}

// A preparation for a lower rate shortens the update period below the count
// already reached; the next sample must still trigger an update.
TEST_F (CompressorModule, UpdatesAfterAPreparationShortensThePeriod)
{
    state.vadProbability = 1.0f;
    prepare (96000.0);
    ASSERT_EQ (module->getDecimation(), 256);
    run (-20.0f, 200);
    prepare (44100.0);
    ASSERT_EQ (module->getDecimation(), 117);
    state.estimatedThreshold = 123.0f;
    run (-20.0f, 1);
    EXPECT_LT (state.estimatedThreshold, 0.0f);
}

TEST_F (CompressorModule, ResetReturnsAutomaticModeToItsStartingCurve)
{
    state.vadProbability = 1.0f;
    run (-30.0f, 48000);
    ASSERT_NE (compressor().getThreshold(), -15.0f);
    const float estimate = state.estimatedThreshold;

    state.resetRequested = true;
    state.vadProbability = 0.0f;
    run (-30.0f, 64);
    EXPECT_FALSE (state.resetRequested);
    EXPECT_FLOAT_EQ (compressor().getThreshold(), -15.0f);
    EXPECT_FLOAT_EQ (compressor().getRatio(), 1.0f);
    EXPECT_EQ (state.estimatedThreshold, estimate) << "the published estimate stays";
}

TEST_F (CompressorModule, ParameterEditsCountOnlyInStaticModeOrWhileLoading)
{
    host.set ("compressor_threshold", -40.0f);
    host.set ("compressor_knee", 10.0f);
    EXPECT_FLOAT_EQ (compressor().getThreshold(), -15.0f) << "automatic mode owns the settings";
    EXPECT_FLOAT_EQ (compressor().getKnee(), 32.0f);

    state.isLoadingState = true;
    host.set ("compressor_threshold", -41.0f);
    host.set ("compressor_knee", 11.0f);
    state.isLoadingState = false;
    EXPECT_NEAR (compressor().getThreshold(), -41.0f, 1e-4f);
    EXPECT_FLOAT_EQ (compressor().getKnee(), 11.0f);

    useStaticSettings (-25.0f, 2.5f, 6.0f, 5.0f, 50.0f);
    EXPECT_NEAR (compressor().getThreshold(), -25.0f, 1e-4f);
    EXPECT_NEAR (compressor().getRatio(), 2.5f, 1e-4f);
    EXPECT_NEAR (compressor().getReleaseCoefficient(), coefficient (50.0, 48000.0), 1e-6);

    // In static mode the estimator's setters are ignored.
    state.vadProbability = 1.0f;
    host.set ("compressor_static", 1.0f);
    EXPECT_NEAR (compressor().getThreshold(), -25.0f, 1e-4f);
}

// Switching to static mode by hand freezes the estimate into the two
// parameters as one host-visible edit: gestures open on threshold then
// ratio, values in the same order, gestures closed in the same order.
TEST_F (CompressorModule, StaticSwitchSnapshotsTheEstimateWithChangeGestures)
{
    state.vadProbability = 1.0f;
    run (-26.0f, 48000 * 4);
    run (-14.0f, 48000);
    const float threshold = compressor().getThreshold(), ratio = compressor().getRatio();
    ASSERT_GT (ratio, 1.05f);

    HostEventRecorder recorder (host.parameters, { "compressor_threshold", "compressor_ratio" });
    host.set ("compressor_static", 1.0f);
    const std::vector<std::string> expected { "begin compressor_threshold", "begin compressor_ratio",
                                              "value compressor_threshold", "value compressor_ratio",
                                              "end compressor_threshold",   "end compressor_ratio" };
    EXPECT_EQ (recorder.events, expected);
    EXPECT_NEAR (host.get ("compressor_threshold"), threshold, 0.05f + 1e-4f);
    EXPECT_NEAR (host.get ("compressor_ratio"), ratio, 0.005f + 1e-4f);

    recorder.events.clear();
    host.set ("compressor_static", 0.0f);
    EXPECT_TRUE (recorder.events.empty()) << "switching back changes no parameter";

    state.isLoadingState = true;
    host.set ("compressor_static", 1.0f);
    state.isLoadingState = false;
    EXPECT_TRUE (recorder.events.empty()) << "a state load takes no snapshot";
}

// Parameter listeners run on whichever thread changes a parameter while the
// audio thread compresses; run under ThreadSanitizer this shows the hand-over
// is race-free. Here it checks the output stays finite throughout.
TEST_F (CompressorModule, ParameterChangesFromAnotherThreadWhileProcessing)
{
    state.vadProbability = 1.0f;
    std::atomic<bool> done { false };
    std::thread editor ([&] {
        for (int i = 0; ! done; ++i)
        {
            host.set ("compressor_static", (float) (i % 2));
            host.set ("compressor_threshold", -10.0f - (float) (i % 30));
            host.set ("compressor_ratio", 1.0f + (float) (i % 5));
            host.set ("compressor_attack", 1.0f + (float) (i % 50));
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        run (-20.0f + (float) (i % 20), 64);
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, 63)));
    }
    done = true;
    editor.join();
}
