/*
 * Tests the four-band parametric equaliser inside AutoEQProcessor. It covers the starting bands,
 * the response measured with sines against double-precision textbook biquads, and how parameter
 * edits reach the bands only in static mode or during a state load. It also covers the one-time
 * copy of band settings into parameters when static mode is switched on, the design guards, and
 * concurrent use by parameter, audio and display threads. Bands exist twice, in parametricEQ and
 * in host.state. Each design is published through a per-band CoefficientMailbox whose ticket rises
 * with each publish, and coefficientsDirty tells a display to re-read.
 */
#include "EqualiserTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace equaliser_test;

namespace
{
// Each test gets its own host and module. eq is a reference into module, so it is valid only while
// module holds the same processor.
struct ParametricEQTest : ::testing::Test
{
    HostProcessor host;
    std::unique_ptr<AutoEQProcessor> module = std::make_unique<AutoEQProcessor> (host.state);
    ParametricEQ& eq = module->parametricEQ;

    // Block size 64, matching processInSubBlocks.
    void prepare (double rate, int channels = 2) { module->prepare ({ rate, 64, (juce::uint32) channels }); }

    // Fails the test if the band has never published, and returns zeros in that case.
    CoefficientMailbox::Set published (int band)
    {
        CoefficientMailbox::Set set {};
        EXPECT_TRUE (host.state.publishedCoefficients[(size_t) band].read (set));
        return set;
    }
    // Ticket of the newest set. Comparing it before and after an action shows whether the action
    // published.
    std::uint64_t ticket (int band) { return host.state.publishedCoefficients[(size_t) band].latestTicket(); }
};

// Stability triangle for the denominator with a1 = s[3] and a2 = s[4]. For example a1 = -1.9, a2 =
// 0.95 passes because 0.95 < 1 and 1.9 < 1.95.
bool isStable (const CoefficientMailbox::Set& s)
{
    // Both poles of 1 + a1 z^-1 + a2 z^-2 inside the unit circle.
    return std::abs (s[4]) < 1.0f && std::abs (s[3]) < 1.0f + s[4];
}
} // namespace

TEST_F (ParametricEQTest, StartsWithFlatBandsAboveA50HzHighPass)
{
    const std::array<const char*, 4> names { "LowCut", "Low", "Mid", "High" };
    const std::array<EQFilterType, 4> types { EQFilterType::HighPass, EQFilterType::LowShelf, EQFilterType::Peak,
                                              EQFilterType::HighShelf };
    // Band 0 is the 50 Hz, Q 0.707 high-pass; bands 1 to 3 start flat at gain 1.
    const std::array<float, 4> frequencies { 50, 150, 800, 6000 };
    const std::array<float, 4> qualities { 0.707f, 0.7f, 0.7f, 0.7f };

    ASSERT_EQ (eq.bands.size(), 4u);
    ASSERT_EQ (host.state.bands.size(), 4u);
    for (size_t b = 0; b < 4; ++b)
    {
        SCOPED_TRACE (names[b]);
        for (const auto* band : { &eq.bands[b], &host.state.bands[b] })
        {
            EXPECT_EQ (band->name, names[b]);
            EXPECT_EQ (band->type, (int) types[b]);
            EXPECT_FLOAT_EQ (band->frequency, frequencies[b]);
            EXPECT_FLOAT_EQ (band->quality, qualities[b]);
            EXPECT_TRUE (band->active.load());
        }
        // Construction marks every band dirty, so a display reads the first designs.
        EXPECT_TRUE (host.state.coefficientsDirty[b].load());
        if (b > 0)
        {
            EXPECT_FLOAT_EQ (eq.bands[b].gain, 1.0f);
            // Gain 1 gives unity sets, which read 0 dB at any frequency.
            for (double f : { 100.0, 1000.0, 10000.0 })
                EXPECT_NEAR (setMagnitudeDb (published ((int) b), f, 48000.0), 0.0, 1e-4) << f << " Hz";
        }
    }
    // With Q 0.707 the high-pass is about 3.01 dB down at its corner.
    EXPECT_NEAR (setMagnitudeDb (published (0), 50.0, 48000.0), -3.01, 0.02);
    EXPECT_FLOAT_EQ (eq.getMakeUpGainDecibels(), 0.0f);

    juce::dsp::IIR::Coefficients<float> display;
    // readCoefficients hands the display a JUCE coefficients object from band 2's set. The flat
    // peak reads magnitude 1 at its centre.
    ASSERT_TRUE (host.state.readCoefficients (2, display));
    EXPECT_NEAR (display.getMagnitudeForFrequency (800.0, 48000.0), 1.0, 1e-5);
}

// The static response of the four bands and the make-up, measured with sines
// through the module, against textbook biquads.
TEST_F (ParametricEQTest, StaticResponseMatchesReferenceBiquadsWithinATenthOfADecibel)
{
    struct Setting
    {
        float f1, q1, g1, f2, q2, g2, f3, q3, g3, makeUp;
    };
    // One setting for every rate: a cut, a boost and a cut on the three bands, plus 3 dB of
    // make-up.
    const Setting s { 200, 0.8f, -6.0f, 1000, 2.5f, 4.0f, 5000, 0.9f, -9.0f, 3.0f };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // A fresh host and module for each rate keep filter state from one rate out of the next.
        HostProcessor h;
        AutoEQProcessor m (h.state);
        m.prepare ({ rate, 64, 2 });
        // Static mode goes on first; otherwise the band parameters set below would not reach the
        // bands.
        h.set ("eq_static", 1.0f);
        h.set ("eq_band1_freq", s.f1);
        h.set ("eq_band1_quality", s.q1);
        h.set ("eq_band1_gain", s.g1);
        h.set ("eq_band2_freq", s.f2);
        h.set ("eq_band2_quality", s.q2);
        h.set ("eq_band2_gain", s.g2);
        h.set ("eq_band3_freq", s.f3);
        h.set ("eq_band3_quality", s.q3);
        h.set ("eq_band3_gain", s.g3);
        h.set ("eq_makeup", s.makeUp);

        const auto hp = ReferenceBiquad::highPass (50, 0.707, rate);
        const auto low = ReferenceBiquad::lowShelf (s.f1, s.q1, s.g1, rate);
        const auto mid = ReferenceBiquad::peak (s.f2, s.q2, s.g2, rate);
        const auto high = ReferenceBiquad::highShelf (s.f3, s.q3, s.g3, rate);

        for (double f : { 60.0, 120.0, 200.0, 450.0, 1000.0, 2200.0, 5000.0, 9000.0, 15000.0 })
        {
            // In dB the cascade adds up: each stage's magnitude plus the make-up.
            const double expected = hp.magnitudeDb (f, rate) + low.magnitudeDb (f, rate) + mid.magnitudeDb (f, rate)
                                    + high.magnitudeDb (f, rate) + s.makeUp;
            EXPECT_NEAR (measureGainDb (m, rate, f), expected, 0.1) << f << " Hz at " << rate << " Hz";
        }
    }
}

TEST_F (ParametricEQTest, BypassAndDisabledLeaveTheAudioUntouched)
{
    prepare (48000.0);
    // These settings would audibly change the signal, so an unchanged output proves the audio was
    // left alone.
    host.set ("eq_static", 1.0f);
    host.set ("eq_band2_gain", -12.0f);
    host.set ("eq_makeup", 6.0f);

    for (const char* id : { "bypass", "eq_enabled" })
    {
        SCOPED_TRACE (id);
        // Both switches are reset, then only the one under test is set.
        host.set ("bypass", 0.0f);
        host.set ("eq_enabled", 1.0f);
        // bypass takes effect at 1, while eq_enabled disables the equaliser at 0.
        host.set (id, id == juce::String ("bypass") ? 1.0f : 0.0f);

        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, 4096);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        juce::AudioBuffer<float> original (buffer);
        processInSubBlocks (*module, buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));
    }
}

TEST_F (ParametricEQTest, EditsApplyOnlyInStaticModeOrWhileAStateLoads)
{
    prepare (48000.0);
    // In automatic mode none of these edits may move a band, the make-up, the flag or the mailbox
    // ticket.
    host.state.bandsChanged = false;
    const auto before = ticket (2);

    host.set ("eq_band2_freq", 1000.0f);
    host.set ("eq_makeup", 5.0f);
    EXPECT_FLOAT_EQ (eq.bands[2].frequency, 800.0f);
    EXPECT_FLOAT_EQ (eq.getMakeUpGainDecibels(), 0.0f);
    EXPECT_FALSE (host.state.bandsChanged.load());
    EXPECT_EQ (ticket (2), before);

    // During a state load, edits pass through even in automatic mode.
    host.state.isLoadingState = true;
    host.set ("eq_band2_freq", 1200.0f);
    host.state.isLoadingState = false;
    EXPECT_FLOAT_EQ (eq.bands[2].frequency, 1200.0f);

    // From here on the mode is static; flags are cleared and tickets saved so each edit's effects
    // can be seen.
    host.set ("eq_static", 1.0f);
    host.state.bandsChanged = false;
    host.state.coefficientsDirty[2] = false;
    const std::array<std::uint64_t, 4> tickets { ticket (0), ticket (1), ticket (2), ticket (3) };

    // Two edits to band 2 publish two designs, and only band 2's ticket moves.
    host.set ("eq_band2_freq", 2000.0f);
    host.set ("eq_band2_gain", -6.0f);
    EXPECT_FLOAT_EQ (eq.bands[2].frequency, 2000.0f);
    EXPECT_FLOAT_EQ (host.state.bands[2].frequency, 2000.0f);
    // -6 dB becomes a linear gain of 10^(-0.3), about 0.501.
    EXPECT_NEAR (eq.bands[2].gain, std::pow (10.0f, -6.0f / 20.0f), 1e-6f);
    EXPECT_TRUE (host.state.bandsChanged.load());
    EXPECT_TRUE (host.state.coefficientsDirty[2].load());
    EXPECT_GT (ticket (2), tickets[2]);
    for (int b : { 0, 1, 3 })
        EXPECT_EQ (ticket (b), tickets[(size_t) b]) << "band " << b;
    // The display reads the last of the two designs.
    EXPECT_NEAR (setMagnitudeDb (published (2), 2000.0, 48000.0), -6.0, 1e-3);

    // The make-up changes alone.
    host.state.bandsChanged = false;
    // Changing the make-up alone leaves bandsChanged false, because it is not a band.
    host.set ("eq_makeup", 6.5f);
    EXPECT_FLOAT_EQ (eq.getMakeUpGainDecibels(), 6.5f);
    EXPECT_FALSE (host.state.bandsChanged.load());
}

namespace
{
// Counts gesture begins and ends on one parameter; value changes are ignored.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // The conditional picks which counter to increment.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    int begins = 0, ends = 0;
};
} // namespace

TEST_F (ParametricEQTest, SwitchingStaticOnCopiesTheCurrentSettingsInOneGestureEach)
{
    prepare (44100.0);
    const std::array<const char*, 10> ids { "eq_band1_freq",    "eq_band1_quality", "eq_band1_gain", "eq_band2_freq",
                                            "eq_band2_quality", "eq_band2_gain",    "eq_band3_freq", "eq_band3_quality",
                                            "eq_band3_gain",    "eq_makeup" };
    // One counter per parameter, attached before the switch so every gesture is seen.
    std::array<GestureCounter, 10> counters;
    for (size_t i = 0; i < ids.size(); ++i)
        host.parameters.getParameter (ids[i])->addListener (&counters[i]);

    // Settings as automatic estimates leave them; 91.875 Hz lies below the range.
    const std::array<std::array<float, 3>, 3> estimates {
        { { 91.875f, 0.734f, 0.5f }, { 1234.4f, 3.456f, 0.25f }, { 6543.6f, 0.987f, 1.0f } }
    };
    // Written straight into the bands, bypassing the parameters.
    for (size_t b = 1; b <= 3; ++b)
    {
        eq.bands[b].frequency = estimates[b - 1][0];
        eq.bands[b].quality = estimates[b - 1][1];
        eq.bands[b].gain = estimates[b - 1][2];
    }
    eq.setMakeUpGainDecibels (4.257f);
    // Ignored in automatic mode; the snapshot then leaves this parameter unchanged.
    host.set ("eq_band1_freq", 100.0f);

    // The copy writes each parameter inside exactly one gesture.
    host.set ("eq_static", 1.0f);

    // Frequencies round to 1 Hz, and Q and dB to 0.01. Linear 0.5 is -6.02 dB, 0.25 is -12.04 dB
    // and 1.0 is 0 dB. Band 1's frequency stays at 100 because 91.875 lies below the range.
    const std::array<float, 10> expected {
        100.0f, 0.73f, -6.02f, 1234.0f, 3.46f, -12.04f, 6544.0f, 0.99f, 0.0f, 4.26f
    };
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_NEAR (host.get (ids[i]), expected[i], 1e-4f) << ids[i];
        EXPECT_EQ (counters[i].begins, 1) << ids[i];
        EXPECT_EQ (counters[i].ends, 1) << ids[i];
    }
    // The bands take back the values as the parameters hold them.
    EXPECT_FLOAT_EQ (eq.bands[1].frequency, 100.0f);
    EXPECT_FLOAT_EQ (host.state.bands[2].quality, 3.46f);
    EXPECT_NEAR (eq.bands[2].gain, std::pow (10.0f, -12.04f / 20.0f), 1e-6f);
    // 4.257 dB comes back as the parameter's 4.26.
    EXPECT_NEAR (eq.getMakeUpGainDecibels(), 4.26f, 1e-5f);

    // Neither switching on again nor switching on during a state load writes anything.
    eq.bands[1].frequency = 250.0f;
    // Static mode is already on, so nothing is copied.
    host.set ("eq_static", 1.0f);
    host.set ("eq_static", 0.0f);
    host.state.isLoadingState = true;
    // Switching static on during a state load copies nothing either.
    host.set ("eq_static", 1.0f);
    host.state.isLoadingState = false;
    // Still 100, not 250: neither switch wrote the band into the parameter.
    EXPECT_FLOAT_EQ (host.get ("eq_band1_freq"), 100.0f);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Still one gesture each. Listeners are removed before the counters go out of scope while
        // the parameters live on.
        EXPECT_EQ (counters[i].begins, 1) << ids[i];
        host.parameters.getParameter (ids[i])->removeListener (&counters[i]);
    }
}

// A state that turns static mode on takes effect in full, even where it holds
// the values the parameters had before: the bands leave their estimates.
TEST_F (ParametricEQTest, LoadingAStaticStateAppliesEveryParameter)
{
    prepare (48000.0);
    // The value is stored in the parameter while the band ignores it.
    host.set ("eq_band2_gain", -3.0f); // ignored in automatic mode
    for (size_t b = 1; b <= 3; ++b)
    {
        // The bands are moved away from their parameter values, as an estimate would move them.
        eq.bands[b].frequency = 1000.0f * (float) b;
        eq.bands[b].gain = 0.5f;
    }
    eq.setMakeUpGainDecibels (7.0f);

    // Loading a state that turns static on reapplies every parameter, even unchanged ones.
    host.state.isLoadingState = true;
    host.set ("eq_static", 1.0f);
    host.state.isLoadingState = false;

    const std::array<float, 4> frequencies { 50, 150, 800, 6000 };
    // Defaults are gain 1, except band 2, which takes the -3 dB stored earlier: 10^(-0.15) ≈
    // 0.708.
    const std::array<float, 4> gains { 0.0f, 1.0f, std::pow (10.0f, -3.0f / 20.0f), 1.0f };
    for (size_t b = 1; b <= 3; ++b)
    {
        EXPECT_FLOAT_EQ (eq.bands[b].frequency, frequencies[b]) << "band " << b;
        EXPECT_FLOAT_EQ (host.state.bands[b].frequency, frequencies[b]) << "band " << b;
        EXPECT_NEAR (eq.bands[b].gain, gains[b], 1e-6f) << "band " << b;
    }
    EXPECT_FLOAT_EQ (eq.getMakeUpGainDecibels(), 0.0f);
    EXPECT_FLOAT_EQ (host.get ("eq_band2_gain"), -3.0f);
}

// Designs must never hand the filters coefficients they cannot run: corners at
// or above half the rate, gains of 0 or below, non-finite inputs.
TEST (ParametricEQDesign, GuardsAgainstValuesTheFormulasCannotUse)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* what;
        EQFilterType type;
        float frequency, quality, gain;
        double rate;
        bool designed;
    };
    // designed says whether design returns a set. Corners at or past half the rate and gains of 0
    // or below still give one; NaN, infinity, 0 Hz, Q 0 and an unknown type give none.
    const Row rows[] = {
        { "peak with gain 0", EQFilterType::Peak, 1000, 1, 0, 48000, true },
        { "low shelf with negative gain", EQFilterType::LowShelf, 150, 0.7f, -1, 48000, true },
        { "high shelf with gain 0", EQFilterType::HighShelf, 6000, 0.7f, 0, 48000, true },
        { "high shelf at half the rate", EQFilterType::HighShelf, 8000, 0.7f, 1.5f, 16000, true },
        { "peak at half the rate", EQFilterType::Peak, 12000, 4, 0.5f, 24000, true },
        { "high-pass above half the rate", EQFilterType::HighPass, 30000, 0.707f, 0, 48000, true },
        { "high shelf above the rate", EQFilterType::HighShelf, 8000, 1, 0.2f, 8000, true },
        { "peak with NaN gain", EQFilterType::Peak, 1000, 1, nan, 48000, false },
        { "high shelf with infinite gain", EQFilterType::HighShelf, 6000, 1, inf, 48000, false },
        { "peak with NaN frequency", EQFilterType::Peak, nan, 1, 1, 48000, false },
        { "low shelf at 0 Hz", EQFilterType::LowShelf, 0, 1, 1, 48000, false },
        { "peak with Q 0", EQFilterType::Peak, 1000, 0, 1, 48000, false },
        { "high-pass with infinite Q", EQFilterType::HighPass, 50, inf, 1, 48000, false },
        { "unknown type", (EQFilterType) 42, 1000, 1, 1, 48000, false },
    };

    for (const auto& row : rows)
    {
        EQBand band;
        band.type = (int) row.type;
        band.frequency = row.frequency;
        band.quality = row.quality;
        band.gain = row.gain;
        // design is static and needs only the band and the rate.
        const auto set = ParametricEQ::design (band, row.rate);
        ASSERT_EQ (set.has_value(), row.designed) << row.what;
        if (! set)
            continue;
        for (auto v : *set)
            EXPECT_TRUE (std::isfinite (v)) << row.what;
        // Every set returned must be finite and have its poles inside the unit circle.
        EXPECT_TRUE (isStable (*set)) << row.what;
    }

    // A gain of 0 means "as low as it goes": the peak cuts by the -100 dB floor.
    EQBand cut;
    cut.type = (int) EQFilterType::Peak;
    cut.frequency = 1000;
    cut.quality = 1;
    cut.gain = 0;
    // Gain 0 would be minus infinity dB; the design floors it at -100 dB.
    EXPECT_NEAR (setMagnitudeDb (*ParametricEQ::design (cut, 48000), 1000, 48000), -100.0, 0.01);

    EQBand unity;
    // A default band designs to the identity set: b0 = 1 and everything else 0.
    EXPECT_EQ (*ParametricEQ::design (unity, 48000), (CoefficientMailbox::Set { 1, 0, 0, 0, 0 }));
}

TEST_F (ParametricEQTest, ABandThatCannotBeDesignedKeepsItsPreviousSet)
{
    prepare (48000.0);
    const auto before = ticket (2);
    // A NaN gain makes design return nothing.
    eq.bands[2].gain = std::numeric_limits<float>::quiet_NaN();
    // updateBand then publishes nothing, so the ticket stays and the filters keep the earlier set.
    eq.updateBand (2);
    EXPECT_EQ (ticket (2), before);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    // An impulse on channel 0; every output sample must stay finite.
    buffer.setSample (0, 0, 1.0f);
    processInSubBlocks (*module, buffer);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

// One thread moves the band parameters (as an editor drag or host automation
// would) while the audio thread filters and an editor reads the display sets.
TEST_F (ParametricEQTest, ParameterThreadAndAudioThreadShareTheBandsSafely)
{
    prepare (48000.0);
    // Static mode, so parameter edits reach the bands and redesign them.
    host.set ("eq_static", 1.0f);

    std::atomic<bool> done { false };
    std::thread parameterThread ([&] {
        juce::Random random (11);
        const std::array<const char*, 10> ids { "eq_band1_freq",    "eq_band2_freq",    "eq_band3_freq",
                                                "eq_band1_gain",    "eq_band2_gain",    "eq_band3_gain",
                                                "eq_band1_quality", "eq_band2_quality", "eq_band3_quality",
                                                "eq_makeup" };
        // Sets random parameters to random normalised values as fast as it can, until done is set.
        while (! done.load())
            host.parameters.getParameter (ids[(size_t) random.nextInt (10)])
                ->setValueNotifyingHost (random.nextFloat());
    });
    std::thread displayThread ([&] {
        juce::dsp::IIR::Coefficients<float> coefficients;
        while (! done.load())
            for (int b = 0; b < 4; ++b)
                if (host.state.coefficientsDirty[(size_t) b].exchange (false))
                    host.state.readCoefficients (b, coefficients);
    });

    juce::Random random (3);
    juce::AudioBuffer<float> buffer (2, 64);
    bool allFinite = true;
    // This thread plays the audio thread: 20000 blocks of 64 samples.
    for (int n = 0; n < 20000; ++n)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (c, i, 0.25f * (random.nextFloat() - 0.5f));
        juce::dsp::AudioBlock<float> block (buffer);
        module->process (juce::dsp::ProcessContextReplacing<float> (block));
        for (int i = 0; i < 64; ++i)
            allFinite = allFinite && std::isfinite (buffer.getSample (0, i));
    }
    // Both threads are stopped and joined before the parameters are read, so the values below are
    // final.
    done = true;
    parameterThread.join();
    displayThread.join();
    EXPECT_TRUE (allFinite);

    // Once the edits stop, the filters run exactly the last settings.
    const double f2 = host.get ("eq_band2_freq"), q2 = host.get ("eq_band2_quality"), g2 = host.get ("eq_band2_gain");
    const double rate = 48000.0;
    // Expected gain at band 2's centre: the sum in dB of all four stages there, plus the make-up.
    const double expected = ReferenceBiquad::highPass (50, 0.707, rate).magnitudeDb (f2, rate)
                            + ReferenceBiquad::lowShelf (host.get ("eq_band1_freq"), host.get ("eq_band1_quality"),
                                                         host.get ("eq_band1_gain"), rate)
                                  .magnitudeDb (f2, rate)
                            + ReferenceBiquad::peak (f2, q2, g2, rate).magnitudeDb (f2, rate)
                            + ReferenceBiquad::highShelf (host.get ("eq_band3_freq"), host.get ("eq_band3_quality"),
                                                          host.get ("eq_band3_gain"), rate)
                                  .magnitudeDb (f2, rate)
                            + host.get ("eq_makeup");
    EXPECT_NEAR (measureGainDb (*module, rate, f2), expected, 0.1);
}

TEST_F (ParametricEQTest, AnInactiveBandIsSkippedButStillPublished)
{
    prepare (48000.0);
    host.set ("eq_static", 1.0f);
    // -12 dB at the peak's 800 Hz centre, measured while the band is active.
    host.set ("eq_band2_gain", -12.0f);
    EXPECT_NEAR (measureGainDb (*module, 48000.0, 800.0), -12.0, 0.1);

    const auto before = ticket (2);
    // An inactive band is skipped when filtering but is still redesigned and published.
    eq.bands[2].active = false;
    host.set ("eq_band2_gain", -9.0f);
    EXPECT_GT (ticket (2), before);
    EXPECT_NEAR (setMagnitudeDb (published (2), 800.0, 48000.0), -9.0, 1e-3);
    // The audio now passes band 2 at 0 dB while the display set shows -9 dB.
    EXPECT_NEAR (measureGainDb (*module, 48000.0, 800.0), 0.0, 0.1);
}
