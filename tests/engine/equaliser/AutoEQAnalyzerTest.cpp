/*
 * Checks the automatic equaliser's analysis path from end to end. First it tests the mel filter
 * bank and the feature helpers on their own. Then it drives an AutoEQProcessor whose two networks
 * are pinned to fixed outputs, so that noise fed through it in 64-sample sub-blocks gives
 * predictable frames, band estimates, make-up gain and correction curves. The fixture keeps one
 * HostProcessor state across rebuilt modules, and build must run before feed. Results are read
 * from the module's analyzer and parametricEQ, or from the shared state's correction-curve FIFO
 * and coefficient mailboxes.
 */
#include "EqualiserTestSupport.h"
#include "engine/equaliser/AutoEQFeatures.h"
#include "tests/models/AutoEQNetworkTestSupport.h"

#include <gtest/gtest.h>

using namespace equaliser_test;

namespace
{
/** Known network outputs: the curve network gives curveValue in every band and
    the band network p below, whatever the input. */
const std::array<float, 9> p { 0.5f, 0.25f, 0.75f, 0.2f, 0.5f, 0.4f, 0.9f, 0.1f, 0.6f };

// Target values for one of bands 1 to 3: gain as a linear factor, frequency in Hz, and quality.
struct Expected
{
    float gain, frequency, quality;
};

// gain 10^((15 x - 15) / 20), frequency (low + span x) x factor, quality 0.5 + span x
std::array<Expected, 3> expectedBands (float factor)
{
    // Traced through the gain formula: x = 0.5 gives 10^(-0.375), about -7.5 dB; x = 0.2 gives
    // 10^(-0.6), -12 dB; x = 0.9 gives 10^(-0.075), -1.5 dB. The frequencies are the 48 kHz values
    // scaled by factor, so at 44.1 kHz 150 Hz becomes 150 × 0.91875 ≈ 137.8 Hz.
    return { { { std::pow (10.0f, (15.0f * 0.5f - 15.0f) / 20.0f), 150.0f * factor, 0.875f },
               { std::pow (10.0f, (15.0f * 0.2f - 15.0f) / 20.0f), 1650.0f * factor, 3.5f },
               { std::pow (10.0f, (15.0f * 0.9f - 15.0f) / 20.0f), 3500.0f * factor, 0.8f } } };
}

// host owns the parameter tree and the shared AutoEQState. module is replaced by each call to
// build, while host.state lives for the whole test.
struct AutoEQAnalysisTest : ::testing::Test
{
    HostProcessor host;
    std::unique_ptr<AutoEQProcessor> module;
    // The fixed seed makes the noise, and so every analysed frame, the same on each run.
    juce::Random random { 5 };

    // Each call makes a fresh module on the same host.state and forces both networks to known
    // outputs. Voice probability is then set to 0.9 so frames count as speech. FIFO contents
    // survive a rebuild unless the test calls resetRings.
    void build (double rate, float curveValue = 0.8f)
    {
        module = std::make_unique<AutoEQProcessor> (host.state);
        autoeq_test::setKnownOutputs (*module->analyzer.curveNetwork, *module->analyzer.bandNetwork, curveValue, p);
        module->prepare ({ rate, 64, 2 });
        host.state.vadProbability = 0.9f;
    }

    // Pushes numSamples of stereo noise within ±0.05, or digital zeros when silent, through the
    // module in sub-blocks of at most 64 samples.
    void feed (int numSamples, bool silent = false)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, silent ? 0.0f : 0.1f * (random.nextFloat() - 0.5f));
        processInSubBlocks (*module, buffer);
    }

    // Counts frames waiting in the correction-curve FIFO. The tests that use this never pop, so it
    // is the number of frames analysed since the last resetRings.
    int framesAnalysed() const { return host.state.correctionCurveFifo.getNumAvailable(); }
    // The hop equals the FFT size (see the framing test), so multiples of hop() step through whole
    // frames.
    int hop() const { return module->analyzer.stftAnalyzer.getHopSize(); }
};
} // namespace

TEST (AutoEQFeatures, MelFilterBankHasTheDocumentedShape)
{
    const auto& bank = AutoEQFilterBank::get();
    struct Row
    {
        int band, firstBin, numBins;
        std::vector<double> weights;
    };
    // Each row pins one band's first bin and its number of bins. Weights are checked only where a
    // row lists them; an empty vector leaves them unchecked.
    const Row rows[] = {
        { 0, 7, 3, { 0.10265, 0.68969, 0.20766 } },
        { 1, 9, 2, { 0.58544, 0.41456 } },
        { 60, 145, 8, {} },
        { 127, 656, 27, {} },
    };
    for (const auto& row : rows)
    {
        const auto& filter = bank.filters[row.band];
        EXPECT_EQ (filter.firstBin, row.firstBin) << "band " << row.band;
        EXPECT_EQ ((int) filter.weights.size(), row.numBins) << "band " << row.band;
        for (size_t i = 0; i < row.weights.size(); ++i)
            EXPECT_NEAR (filter.weights[i], row.weights[i], 1e-5) << "band " << row.band << " bin " << i;
    }
    // Every filter's weights sum to 1, so a flat spectrum gives the same value in every band.
    for (const auto& filter : bank.filters)
    {
        double sum = 0;
        for (double w : filter.weights)
            sum += w;
        EXPECT_NEAR (sum, 1.0, 1e-12);
    }

    // Every band owns a bin; the highest owns 663 to 680.
    std::array<int, 128> owned {};
    // The bank covers bins 7 to 680, and each of those bins has one owner band. Tallying owners
    // per band shows that no band is left without a bin.
    for (int k = 7; k <= 680; ++k)
        ++owned[(size_t) bank.binOwner[(size_t) k]];
    // The lowest 20 bands are the narrowest, with one or two owned bins each.
    for (int j = 0; j < 20; ++j)
        EXPECT_TRUE (owned[(size_t) j] == 1 || owned[(size_t) j] == 2) << "band " << j;
    for (int j = 0; j < 128; ++j)
        EXPECT_GE (owned[(size_t) j], 1) << "band " << j;
    // Bins 663 to 680 inclusive make 18 bins.
    EXPECT_EQ (owned[127], 18);
    EXPECT_EQ (bank.binOwner[663], 127);

    // A flat spectrum of 1 reads 1 in every band after normalisation.
    std::vector<float> ones (2049, 1.0f), features (128);
    // 2049 = 4096 / 2 + 1 bins go in and 128 band values come out.
    computeAutoEQFeatures (ones.data(), features.data());
    // Normalisation maps 1 to 1 (see the next test), so every band stays at 1.
    normalizeAutoEQFeatures (features.data());
    for (float f : features)
        EXPECT_NEAR (f, 1.0f, 1e-6f);
}

TEST (AutoEQFeatures, NormalisationGainsAndBinExpansion)
{
    struct Row
    {
        float in, normalised;
    };
    // The rows fit a log scale on which e^-6.5 lands at 0.5 and 1 stays at 1. The inputs e^-20, 0,
    // -1, NaN and infinity all come out as 0.
    const Row rows[] = { { 1.0f, 1.0f },
                         { 0.0f, 0.0f },
                         { std::exp (-20.0f), 0.0f },
                         { std::exp (-6.5f), 0.5f },
                         { -1.0f, 0.0f },
                         { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                         { std::numeric_limits<float>::infinity(), 0.0f } };
    // Slots past the rows hold 1, so the whole 128-band array is ordinary input.
    std::vector<float> values (128, 1.0f);
    for (size_t i = 0; i < std::size (rows); ++i)
        values[i] = rows[i].in;
    normalizeAutoEQFeatures (values.data());
    for (size_t i = 0; i < std::size (rows); ++i)
        EXPECT_NEAR (values[i], rows[i].normalised, 1e-6f) << "input " << rows[i].in;

    // Curve values map to gains 10^((15x - 15) / 20): 1 gives 1, 0 gives 10^-0.75 (-15 dB) and 0.5
    // gives 10^-0.375 (-7.5 dB).
    std::vector<float> curve (128, 1.0f);
    curve[1] = 0.0f;
    curve[2] = 0.5f;
    correctionCurveToGains (curve.data());
    EXPECT_FLOAT_EQ (curve[0], 1.0f);
    EXPECT_NEAR (curve[1], std::pow (10.0f, -0.75f), 1e-7f);
    EXPECT_NEAR (curve[2], std::pow (10.0f, -0.375f), 1e-7f);

    // Band gains spread only over bins 7 to 680. Bins outside that span keep their earlier value
    // of 1, which shows the expansion does not write them.
    std::vector<float> gains (128, 0.5f), bins (2049, 1.0f);
    expandBandGainsToBins (gains.data(), bins.data());
    for (int k = 0; k < 2049; ++k)
        ASSERT_EQ (bins[(size_t) k], k >= 7 && k <= 680 ? 0.5f : 1.0f) << "bin " << k;
}

// Hop and FFT size track the rate: 2048 at 24 kHz, 4096 at 44.1 and 48 kHz, then doubling at 96
// and again at 192 kHz.
TEST_F (AutoEQAnalysisTest, FramesEveryFftSizeSamplesWithoutOverlap)
{
    const std::pair<double, int> rows[] = {
        { 24000.0, 2048 }, { 44100.0, 4096 }, { 48000.0, 4096 }, { 96000.0, 8192 }, { 192000.0, 16384 }
    };
    for (const auto& [rate, size] : rows)
    {
        // host.state persists across rows, so the FIFO is emptied here; otherwise frame counts
        // from the previous rate would add up.
        host.state.resetRings();
        build (rate);
        EXPECT_EQ (hop(), size) << rate;
        // A frame is counted only one sample past each multiple of the size. So 2·size samples
        // give one frame, and the next sample gives the second.
        feed (2 * size);
        EXPECT_EQ (framesAnalysed(), 1) << rate;
        feed (1);
        EXPECT_EQ (framesAnalysed(), 2) << rate;
    }
}

// The band-network outputs map onto the bands and the curve onto the make-up as
// the mapping table says, with frequencies scaled where the bins lie closer.
TEST_F (AutoEQAnalysisTest, EstimatesLandInTheBandsOnTheThirdNonSilentFrame)
{
    for (double rate : { 48000.0, 44100.0, 88200.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        build (rate);
        // 44.1 kHz uses 44100 / 48000 = 0.91875, and 88.2 kHz uses 88200 / 96000, which is the
        // same; 48 and 96 kHz use 1.
        const float factor = rate == 44100.0 || rate == 88200.0 ? 0.91875f : 1.0f;
        EXPECT_FLOAT_EQ (module->analyzer.frequencyFactor, factor);

        auto& eq = module->parametricEQ;
        const float before = eq.bands[2].frequency;
        // 2·hop + 1 samples give two frames. The estimates must not move yet, and the make-up
        // stays at 0 dB.
        feed (2 * hop() + 1);
        EXPECT_EQ (module->analyzer.frameCount, 2);
        EXPECT_FLOAT_EQ (eq.bands[2].frequency, before) << "no estimates before the third frame";
        EXPECT_FLOAT_EQ (eq.getMakeUpGainDecibels(), 0.0f);

        // Cleared here so the check below proves that the third frame raised the flag.
        host.state.bandsChanged = false;
        // The total is now 3·hop + 1 samples, which completes the third frame.
        feed (hop());
        EXPECT_EQ (module->analyzer.frameCount, 3);
        const auto expected = expectedBands (factor);
        for (size_t b = 1; b <= 3; ++b)
        {
            // Both the processor's bands and the shared state's copy must carry the estimates.
            for (const auto* band : { &eq.bands[b], &host.state.bands[b] })
            {
                EXPECT_NEAR (band->gain, expected[b - 1].gain, 1e-5f) << "band " << b;
                EXPECT_NEAR (band->frequency, expected[b - 1].frequency, 1e-2f) << "band " << b;
                EXPECT_NEAR (band->quality, expected[b - 1].quality, 1e-5f) << "band " << b;
            }
        }
        EXPECT_TRUE (host.state.bandsChanged.load());
        // A curve value of 0.8 means 10^(-3/20), which is -3 dB, so the make-up is +3 dB.
        EXPECT_NEAR (eq.getMakeUpGainDecibels(), 3.0f, 1e-4f);

        // The filters were redesigned with them: the peak's centre gain is the estimate.
        CoefficientMailbox::Set mid;
        // Band 2 is the peak. Its published set, read at its own centre, gives the estimated gain:
        // 20·log10 of 10^(-0.6), which is -12 dB.
        ASSERT_TRUE (host.state.publishedCoefficients[2].read (mid));
        EXPECT_NEAR (setMagnitudeDb (mid, expected[1].frequency, rate), 20.0 * std::log10 (expected[1].gain), 1e-3);
    }
}

TEST_F (AutoEQAnalysisTest, MakeUpIsLimitedToTheParameterRange)
{
    struct Row
    {
        float curveValue, makeUpDb;
    };
    // The make-up is the curve's dB negated, 15 - 15x, kept within 0 to 12 dB. So 0.8 gives 3, 0.5
    // gives 7.5, a value near 0 gives 15 clipped to 12, and a value near 1 gives 0.
    for (const auto& row :
         { Row { 0.8f, 3.0f }, Row { 1e-13f, 12.0f }, Row { 1.0f - 1e-7f, 0.0f }, Row { 0.5f, 7.5f } })
    {
        build (48000.0, row.curveValue);
        feed (3 * hop() + 1);
        EXPECT_NEAR (module->parametricEQ.getMakeUpGainDecibels(), row.makeUpDb, 1e-3f) << "curve " << row.curveValue;
    }
}

// The per-bin curve has fftSize / 2 + 1 values; the ring's blocks 2049. A
// shorter curve is padded with 1.0 (no correction), a longer one cut.
TEST_F (AutoEQAnalysisTest, CorrectionCurveFillsWholeRingBlocksAtEveryRate)
{
    const float gain = std::pow (10.0f, -3.0f / 20.0f); // curve value 0.8
    for (double rate : { 24000.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // The reset makes the pop below take this rate's first frame and not a frame left from an
        // earlier rate.
        host.state.resetRings();
        build (rate);
        feed (hop() + 1);
        // The block is pre-filled with -1 so any entry the FIFO did not write fails the check.
        std::vector<float> block (2049, -1.0f);
        ASSERT_TRUE (host.state.correctionCurveFifo.pop (block.data()));
        // Bins 7 to 680 carry the -3 dB gain at every rate. At 24 kHz the curve has 2048 / 2 + 1 =
        // 1025 values; at 96 kHz it has 8192 / 2 + 1 = 4097.
        for (int k = 0; k < 2049; ++k)
            ASSERT_NEAR (block[(size_t) k], k >= 7 && k <= 680 ? gain : 1.0f, 1e-6f) << "bin " << k;
    }
}

TEST_F (AutoEQAnalysisTest, AnalysesOnlySpeechInAutomaticModeAndCountsOnlySound)
{
    build (48000.0);

    // A voice probability of 0.5 is too low: nothing enters the FIFO and no frame counts.
    host.state.vadProbability = 0.5f;
    feed (3 * hop() + 1);
    EXPECT_EQ (framesAnalysed(), 0);
    EXPECT_EQ (module->analyzer.frameCount, 0);

    host.state.vadProbability = 0.9f;
    // Static mode stops the analysis even for speech.
    host.set ("eq_static", 1.0f);
    feed (3 * hop());
    EXPECT_EQ (framesAnalysed(), 0);

    // Digital silence is analysed but never produces estimates.
    host.set ("eq_static", 0.0f);
    const float before = module->parametricEQ.bands[1].frequency;
    // Five hops of zeros push five frames into the FIFO, yet frameCount stays 0. It counts only
    // frames with sound, so estimates wait for three of those.
    feed (5 * hop(), true);
    EXPECT_EQ (framesAnalysed(), 5);
    EXPECT_EQ (module->analyzer.frameCount, 0);
    EXPECT_FLOAT_EQ (module->parametricEQ.bands[1].frequency, before);
}

TEST_F (AutoEQAnalysisTest, ResetRestartsTheAnalysisAndKeepsTheBands)
{
    build (48000.0);
    feed (3 * hop() + 1);
    ASSERT_EQ (module->analyzer.frameCount, 3);
    const float frequency = module->parametricEQ.bands[2].frequency;

    for (float staticMode : { 0.0f, 1.0f })
    {
        host.set ("eq_static", staticMode);
        // The recurrent state and the counter are set to non-zero values so the reset has
        // something to clear.
        module->analyzer.curveNetwork->gru2.hiddenState.setConstant (0.3f);
        module->analyzer.frameCount = 3;
        // The request is taken within the next 64-sample block in either mode, and the flag is
        // cleared.
        host.state.resetRequested = true;
        feed (64);
        EXPECT_FALSE (host.state.resetRequested.load());
        EXPECT_EQ (module->analyzer.frameCount, 0);
        EXPECT_EQ (module->analyzer.curveNetwork->gru2.hiddenState.norm(), 0.0f);
        // The bands estimated earlier keep their values through the reset.
        EXPECT_FLOAT_EQ (module->parametricEQ.bands[2].frequency, frequency);
    }
}

// While bypassed the bands keep following the speech but the audio passes as it is.
TEST_F (AutoEQAnalysisTest, BypassKeepsAnalysingWithoutFiltering)
{
    build (48000.0);
    // Bypass is set after build, and the three frames are still analysed.
    host.set ("bypass", 1.0f);
    const int n = 3 * hop() + 1;
    juce::AudioBuffer<float> buffer (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, 0.1f * (random.nextFloat() - 0.5f));
    const juce::AudioBuffer<float> original (buffer);
    processInSubBlocks (*module, buffer);

    // 1650 Hz is band 2's estimate at 48 kHz, where the factor is 1.
    EXPECT_NEAR (module->parametricEQ.bands[2].frequency, 1650.0f, 1e-2f);
    // Channel 0 must match sample for sample, not just within a tolerance.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
}

TEST_F (AutoEQAnalysisTest, SwitchingStaticOnCopiesTheEstimatesIntoTheParameters)
{
    build (44100.0);
    feed (3 * hop() + 1);
    host.set ("eq_static", 1.0f);

    // 150, 1650 and 3500 Hz scaled by 0.91875, snapped to 1 Hz; gains in dB to 0.01.
    const std::pair<const char*, float> rows[] = {
        { "eq_band1_freq", 138.0f },   { "eq_band2_freq", 1516.0f }, { "eq_band3_freq", 3216.0f },
        { "eq_band1_gain", -7.5f },    { "eq_band2_gain", -12.0f },  { "eq_band3_gain", -1.5f },
        { "eq_band1_quality", 0.88f }, { "eq_band2_quality", 3.5f }, { "eq_band3_quality", 0.8f },
        { "eq_makeup", 3.0f },
    };
    // For example 150 × 0.91875 = 137.8 snaps to 138 Hz, quality 0.875 rounds to 0.88, and band
    // 1's gain 10^(-0.375) reads -7.5 dB.
    for (const auto& [id, value] : rows)
        EXPECT_NEAR (host.get (id), value, 1e-4f) << id;
}

// At 16 kHz the high shelf's estimate can reach 8 kHz, half the rate.
TEST_F (AutoEQAnalysisTest, EstimatesAtHalfALowRateStillGiveStableFilters)
{
    // The module is built by hand, not with build, so one band output can be changed before
    // setKnownOutputs and prepare.
    module = std::make_unique<AutoEQProcessor> (host.state);
    auto highest = p;
    highest[7] = 1.0f; // a saturated sigmoid: exactly 8 kHz
    autoeq_test::setKnownOutputs (*module->analyzer.curveNetwork, *module->analyzer.bandNetwork, 0.8f, highest);
    module->prepare ({ 16000.0, 64, 2 });
    host.state.vadProbability = 0.9f;

    // Four hops plus one sample give four frames.
    const int n = 4 * hop() + 1;
    juce::AudioBuffer<float> buffer (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, 0.1f * (random.nextFloat() - 0.5f));
    processInSubBlocks (*module, buffer);

    // 8 kHz is exactly half of 16 kHz, the edge that the high-shelf design must still handle.
    EXPECT_EQ (module->parametricEQ.bands[3].frequency, 8000.0f);
    CoefficientMailbox::Set high;
    ASSERT_TRUE (host.state.publishedCoefficients[3].read (high));
    // Pole test on a1 = high[3] and a2 = high[4]: |a2| < 1 and |a1| < 1 + a2.
    EXPECT_LT (std::abs (high[4]), 1.0f);
    EXPECT_LT (std::abs (high[3]), 1.0f + high[4]);
    // Any non-finite output sample would fail the test.
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

TEST_F (AutoEQAnalysisTest, PreparingAgainKeepsBandsAndCurveAndRedesignsEveryBand)
{
    build (48000.0);
    feed (3 * hop() + 1);
    // Copies are taken before prepare so they can be compared afterwards.
    const auto curve = module->analyzer.correctionCurve;
    const float frequency = module->parametricEQ.bands[2].frequency;
    // Tickets grow with each publish, so a larger ticket after prepare shows that band was
    // redesigned.
    std::array<std::uint64_t, 4> tickets {};
    for (size_t b = 0; b < 4; ++b)
        tickets[b] = host.state.publishedCoefficients[b].latestTicket();

    // Same rate and block size. Prepare keeps the curve, frame count and bands, and republishes
    // all four bands.
    module->prepare ({ 48000.0, 64, 2 });
    EXPECT_EQ (module->analyzer.correctionCurve, curve);
    EXPECT_EQ (module->analyzer.frameCount, 3);
    EXPECT_FLOAT_EQ (module->parametricEQ.bands[2].frequency, frequency);
    for (size_t b = 0; b < 4; ++b)
        EXPECT_GT (host.state.publishedCoefficients[b].latestTicket(), tickets[b]) << "band " << b;
}
