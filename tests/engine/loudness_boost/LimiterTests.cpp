#include "engine/loudness_boost/LimiterProcessor.h"
#include "tests/engine/compressor/ParameterTreeFixture.h"

#include <cmath>
#include <thread>

namespace
{
class LoudnessBoost : public ::testing::Test
{
protected:
    LoudnessBoost()
    {
        state.parameters = &host.parameters;
        module = std::make_unique<LimiterProcessor> (state);
        prepare (48000.0);
    }

    void prepare (double rate) { module->prepare ({ rate, 64, 2 }); }

    /** Runs blocks of a DC level (dB of the mean absolute value) through the module. */
    void run (float levelDb, int numSamples)
    {
        for (int done = 0; done < numSamples; done += 64)
        {
            buffer.setSize (2, std::min (64, numSamples - done), false, false, true);
            fillLevel (buffer, levelDb);
            juce::dsp::AudioBlock<float> block (buffer);
            module->process (contextOf (block));
        }
    }

    /** Automatic mode with speech and a measured output loudness. */
    void follow (float measuredLufs, float targetLufs = -18.0f)
    {
        host.set ("loudness_static", 0.0f);
        host.set ("loudness_lufs", targetLufs);
        state.vadProbability = 1.0f;
        state.outputLoudness = measuredLufs;
    }

    /** Runs exactly one follower period of quiet audio. */
    void runOnePeriod() { run (-60.0f, module->getUpdatePeriod()); }

    float gainDb() const { return module->getLimiter().getTargetGainDecibels(); }

    ParameterTreeProcessor host;
    LimiterState state;
    std::unique_ptr<LimiterProcessor> module;
    juce::AudioBuffer<float> buffer { 2, 64 };
};
} // namespace

TEST_F (LoudnessBoost, LimiterPassesQuietAudioAndHoldsLoudAudioJustAboveItsThreshold)
{
    run (-5.0f, 4800);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 5), std::pow (10.0f, -0.25f)) << "-5 dB is under the knee";

    run (0.0f, 48000);
    // T + (L - T) / 1000 = -3.996 dB.
    EXPECT_NEAR (20.0f * std::log10 (buffer.getSample (1, 63)), -3.996f, 1e-3f);
    EXPECT_NEAR (state.inputLevel.load(), 0.0f, 0.01f);
    EXPECT_NEAR (state.outputLevel.load(), -3.996f, 0.01f);
}

TEST_F (LoudnessBoost, StaticGainRampsOverAQuarterSecond)
{
    host.set ("loudness_gain", 6.0f);
    EXPECT_NEAR (state.currentGain.load(), 6.0f, 1e-4f);
    run (-20.0f, 64);
    const float early = buffer.getSample (0, 63);
    EXPECT_GT (early, std::pow (10.0f, -1.0f));
    EXPECT_LT (early, std::pow (10.0f, -14.0f / 20.0f));
    run (-20.0f, 12000);
    EXPECT_NEAR (20.0f * std::log10 (buffer.getSample (0, 63)), -14.0f, 1e-3f);
}

// Measured -24 LUFS against a target of -18: the aim is 6 dB above the
// current gain and one update moves 2 % of the way; a measured -40 LUFS is
// held to an aim of +10 dB. (No meter closes the loop here, so the measured
// loudness stays where the test puts it.)
TEST_F (LoudnessBoost, FollowerStepsTowardsTheTarget)
{
    follow (-24.0f);
    for (int i = 0; i < 10; ++i) // let the smoothed loudness settle
        runOnePeriod();
    const float start = gainDb();
    runOnePeriod();
    EXPECT_NEAR (gainDb() - start, 0.12f, 1e-3f);
    EXPECT_NEAR (state.currentGain.load(), gainDb(), 1e-4f);

    state.outputLoudness = -40.0f;
    for (int i = 0; i < 10; ++i)
        runOnePeriod();
    const float before = gainDb();
    runOnePeriod();
    EXPECT_NEAR (gainDb() - before, 0.2f, 1e-3f);
}

TEST_F (LoudnessBoost, FollowerKeepsTheGainWithin30dB)
{
    follow (-70.0f); // a real, very quiet reading
    for (int i = 0; i < 3000; ++i)
        runOnePeriod();
    EXPECT_NEAR (gainDb(), 30.0f, 0.01f);
    runOnePeriod();
    EXPECT_LE (gainDb(), 30.0f + 1e-4f);
}

// The processor writes -80 while the output meter is gated off (and the Reset
// button writes it too): that is no measurement and must not move the gain.
TEST_F (LoudnessBoost, FollowerIgnoresTheNoMeasurementMarker)
{
    follow (-18.0f);
    for (int i = 0; i < 5; ++i)
        runOnePeriod();
    const float gain = gainDb(), smoothed = module->getSmoothedLoudness();
    state.gainChanged = false;

    state.outputLoudness = -80.0f;
    for (int i = 0; i < 20; ++i)
        runOnePeriod();
    EXPECT_EQ (gainDb(), gain);
    EXPECT_EQ (module->getSmoothedLoudness(), smoothed);
    EXPECT_FALSE (state.gainChanged);

    state.outputLoudness = -20.0f; // measuring again
    runOnePeriod();
    EXPECT_GT (gainDb(), gain);
}

TEST_F (LoudnessBoost, FollowerRunsOnlyOnSpeechInAutomaticMode)
{
    follow (-30.0f);
    state.vadProbability = 0.79f;
    for (int i = 0; i < 5; ++i)
        runOnePeriod();
    EXPECT_EQ (gainDb(), 0.0f) << "no speech";

    state.vadProbability = 1.0f;
    host.set ("loudness_static", 1.0f);
    const float frozen = gainDb();
    for (int i = 0; i < 5; ++i)
        runOnePeriod();
    EXPECT_EQ (gainDb(), frozen) << "static mode";
}

// The counter runs on while speech is absent, so the first update after
// speech starts comes within one period.
TEST_F (LoudnessBoost, CounterRunsDuringPausesAndSurvivesShorterPeriods)
{
    follow (-30.0f);
    state.vadProbability = 0.0f;
    run (-60.0f, 4000);
    state.vadProbability = 1.0f;
    run (-60.0f, 96);
    EXPECT_GT (gainDb(), 0.0f);

    // 8192 at 96 kHz, then a preparation at 44.1 kHz (3763) with the count past it.
    prepare (96000.0);
    run (-60.0f, 5000);
    const float before = gainDb();
    prepare (44100.0);
    ASSERT_EQ (module->getUpdatePeriod(), 3763);
    run (-60.0f, 1);
    EXPECT_GT (gainDb(), before);
}

TEST_F (LoudnessBoost, BypassedOrDisabledLeavesEverythingAlone)
{
    follow (-30.0f);
    for (const char* off : { "bypass", "limiter_enabled" })
    {
        host.set ("bypass", 0.0f);
        host.set ("limiter_enabled", 1.0f);
        host.set (off, std::string (off) == "bypass" ? 1.0f : 0.0f);
        state.inputLevel = 7.0f;
        const float gain = gainDb();
        run (0.0f, 48000);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 1.0f) << off;
        EXPECT_EQ (gainDb(), gain) << off;
        EXPECT_EQ (state.inputLevel.load(), 7.0f) << off;
    }
}

TEST_F (LoudnessBoost, ResetRampsBackToUnityInAutomaticMode)
{
    follow (-30.0f);
    for (int i = 0; i < 20; ++i)
        runOnePeriod();
    ASSERT_GT (gainDb(), 1.0f);

    host.set ("loudness_lufs", -20.0f);
    state.resetRequested = true;
    state.vadProbability = 0.0f;
    run (-20.0f, 64);
    EXPECT_FALSE (state.resetRequested);
    EXPECT_EQ (gainDb(), 0.0f);
    EXPECT_EQ (state.currentGain.load(), 0.0f);
    EXPECT_FLOAT_EQ (module->getSmoothedLoudness(), -20.0f);
    EXPECT_GT (buffer.getSample (0, 63), std::pow (10.0f, -1.0f) * 1.05f) << "ramping, not jumping";

    host.set ("loudness_static", 1.0f);
    host.set ("loudness_gain", 4.0f);
    state.resetRequested = true;
    run (-20.0f, 64);
    EXPECT_NEAR (gainDb(), 4.0f, 1e-4f) << "static mode keeps its gain";
}

TEST_F (LoudnessBoost, GainEditsCountOnlyInStaticModeOrWhileLoading)
{
    host.set ("loudness_static", 0.0f);
    host.set ("loudness_gain", 12.0f);
    EXPECT_EQ (gainDb(), 0.0f);

    state.isLoadingState = true;
    host.set ("loudness_gain", 3.0f);
    state.isLoadingState = false;
    EXPECT_NEAR (gainDb(), 3.0f, 1e-4f);
}

TEST_F (LoudnessBoost, StaticSwitchSnapshotsTheAutomaticGainWithAChangeGesture)
{
    follow (-30.0f);
    for (int i = 0; i < 30; ++i)
        runOnePeriod();
    const float gain = gainDb();
    ASSERT_GT (gain, 1.0f);

    HostEventRecorder recorder (host.parameters, { "loudness_gain" });
    host.set ("loudness_static", 1.0f);
    const std::vector<std::string> expected { "begin loudness_gain", "value loudness_gain", "end loudness_gain" };
    EXPECT_EQ (recorder.events, expected);
    EXPECT_NEAR (host.get ("loudness_gain"), gain, 0.05f + 1e-4f);
    EXPECT_TRUE (state.gainChanged);

    recorder.events.clear();
    host.set ("loudness_static", 0.0f);
    state.isLoadingState = true;
    host.set ("loudness_static", 1.0f);
    state.isLoadingState = false;
    EXPECT_TRUE (recorder.events.empty());
}

// Parameter listeners run on whichever thread changes a parameter while the
// audio thread ramps the gain; run under ThreadSanitizer this shows the
// hand-over is race-free. Here it checks the output stays finite throughout.
TEST_F (LoudnessBoost, ParameterChangesFromAnotherThreadWhileProcessing)
{
    follow (-30.0f);
    std::atomic<bool> done { false };
    std::thread editor ([&] {
        for (int i = 0; ! done; ++i)
        {
            host.set ("loudness_static", (float) (i % 2));
            host.set ("loudness_gain", (float) (i % 40) - 20.0f);
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        run (-20.0f, 256);
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, 63)));
    }
    done = true;
    editor.join();
}
