#include "ui/equaliser/GainCurveComponent.h"

#include "tests/engine/equaliser/EqualiserTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
/** An equaliser module on the real parameter tree, prepared at one rate, in
    static mode with a +5 dB peak at 1 kHz, and a curve on its record. */
struct CurveRig
{
    explicit CurveRig (double rate, int width = 228, int height = 400)
    {
        host.set ("eq_static", 1.0f);
        host.set ("eq_band1_gain", 0.0f);
        host.set ("eq_band3_gain", 0.0f);
        host.set ("eq_band2_freq", 1000.0f);
        host.set ("eq_band2_quality", 1.0f);
        host.set ("eq_band2_gain", 5.0f);
        host.state.sampleRate = (float) rate;
        module.prepare ({ rate, 64, 2 });
        curve.setSize (width, height);
    }

    /** dB of the drawn curve at x, from the flattened path; nothing where the path does not reach. */
    std::optional<double> drawnDbAt (float x) const
    {
        juce::PathFlatteningIterator it (curve.getCurvePath(), {}, 0.01f);
        while (it.next())
        {
            const float x1 = juce::jmin (it.x1, it.x2), x2 = juce::jmax (it.x1, it.x2);
            if (x >= x1 && x <= x2 && x2 > x1)
            {
                const float t = (x - it.x1) / (it.x2 - it.x1);
                const float y = it.y1 + t * (it.y2 - it.y1);
                const auto h = (double) curve.getHeight();
                const double minDb = host.state.displayMinDb, maxDb = host.state.displayMaxDb;
                return minDb + (h - y) / h * (maxDb - minDb);
            }
        }
        return std::nullopt;
    }

    double drawnDbAtFrequency (float frequency) const
    {
        const auto db = drawnDbAt (curve.frequencyToX (frequency));
        EXPECT_TRUE (db.has_value()) << frequency << " Hz is not on the curve";
        return db.value_or (1000.0);
    }

    equaliser_test::HostProcessor host;
    AutoEQProcessor module { host.state };
    GainCurveComponent curve { host.state };
};

/** Renders through a context that runs one update while the curve is filling its area. */
class UpdatingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    UpdatingRenderer (const juce::Image& image, std::function<void()> duringPaint)
        : juce::LowLevelGraphicsSoftwareRenderer (image), action (std::move (duringPaint)) {}

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        if (action)
            std::exchange (action, nullptr)();
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

private:
    std::function<void()> action;
};
} // namespace

TEST (GainCurve, DrawsTheFiltersOwnResponseAtEverySupportedKindOfRate)
{
    for (const double rate : { 44100.0, 48000.0, 24000.0 })
    {
        CurveRig rig (rate);
        rig.curve.updateFromProcessor();

        for (const float probe : { 80.0f, 200.0f, 700.0f, 1000.0f, 1500.0f, 4000.0f, 9000.0f })
        {
            const double measured = equaliser_test::measureGainDb (rig.module, rate, probe);
            EXPECT_NEAR (rig.drawnDbAtFrequency (probe), measured, 0.1) << probe << " Hz at " << rate << " Hz";
        }

        // The curve ends at half the rate: beyond it the response would mirror.
        const auto bounds = rig.curve.getCurvePath().getBounds();
        const float nyquistX = juce::jmin ((float) rig.curve.getWidth(), rig.curve.frequencyToX ((float) rate / 2.0f));
        EXPECT_LE (bounds.getRight(), nyquistX + 0.01f) << rate;
        EXPECT_GT (bounds.getRight(), nyquistX - 1.0f) << rate;
        EXPECT_LE (rig.curve.getFillPath().getBounds().getRight(), nyquistX + 0.01f) << rate;
    }
}

TEST (GainCurve, UpdatesOnlyWhatChangedAndNeverLosesADesign)
{
    CurveRig rig (48000.0);
    auto& state = rig.host.state;

    rig.curve.updateFromProcessor();
    const int afterFirst = rig.curve.getRepaintRequests();
    EXPECT_GE (afterFirst, 1);
    for (int b = 0; b < state.numCoefficientBands; ++b)
        EXPECT_FALSE (state.coefficientsDirty[(size_t) b].load()) << b;

    // Nothing changed: no rebuild, no repaint.
    const auto pathBefore = rig.curve.getCurvePath();
    rig.curve.updateFromProcessor();
    EXPECT_EQ (rig.curve.getRepaintRequests(), afterFirst);
    EXPECT_TRUE (rig.curve.getCurvePath() == pathBefore);

    // A design landing right after the copy (before any evaluation) stays marked and is drawn next tick.
    rig.curve.onCoefficientsCopied = [&] (int band) {
        if (band == 2)
            rig.host.set ("eq_band2_gain", -10.0f);
    };
    rig.host.set ("eq_band2_gain", 3.0f);
    rig.curve.updateFromProcessor();
    rig.curve.onCoefficientsCopied = nullptr;
    EXPECT_NEAR (rig.drawnDbAtFrequency (1000.0f), 3.0, 0.1);
    EXPECT_TRUE (state.coefficientsDirty[2].load());

    rig.curve.updateFromProcessor();
    EXPECT_NEAR (rig.drawnDbAtFrequency (1000.0f), -10.0, 0.1);

    // Even without its dirty mark a newer set is seen: the mailbox's ticket moved on.
    rig.module.parametricEQ.bands[2].gain = ParametricEQ::decibelsToGain (4.0f);
    rig.module.parametricEQ.updateBand (2);
    state.coefficientsDirty[2] = false;
    rig.curve.updateFromProcessor();
    EXPECT_NEAR (rig.drawnDbAtFrequency (1000.0f), 4.0, 0.1);

    // A range change alone rebuilds from the kept magnitudes.
    state.displayMaxDb = 10.0f;
    rig.curve.updateFromProcessor();
    EXPECT_NEAR (rig.drawnDbAtFrequency (1000.0f), 4.0, 0.1);
    state.displayMaxDb = 5.0f;
}

TEST (GainCurve, DisplayResetFlattensAutomaticModeAndLeavesStaticModeAlone)
{
    CurveRig rig (48000.0, 228, 192);
    auto& state = rig.host.state;
    rig.curve.updateFromProcessor();
    const auto drawn = rig.curve.getCurvePath();

    rig.curve.staticMode = true;
    state.displayResetRequested = true;
    rig.curve.updateFromProcessor();
    EXPECT_FALSE (state.displayResetRequested.load());
    EXPECT_TRUE (rig.curve.getCurvePath() == drawn);
    EXPECT_FALSE (rig.curve.getFillPath().isEmpty());

    rig.curve.staticMode = false;
    state.displayResetRequested = true;
    rig.curve.updateFromProcessor();
    EXPECT_FALSE (state.displayResetRequested.load());
    EXPECT_TRUE (rig.curve.getFillPath().isEmpty());
    const auto flat = rig.curve.getCurvePath().getBounds();
    EXPECT_EQ (flat, juce::Rectangle<float> (0.0f, 48.0f, 228.0f, 0.0f)); // 0 dB of -15..5 in 192 px

    // Stays flat until the engine designs a band again; a reset and a design together show the design.
    rig.curve.updateFromProcessor();
    EXPECT_EQ (rig.curve.getCurvePath().getBounds(), flat);
    state.displayResetRequested = true;
    rig.host.set ("eq_band2_gain", 2.0f);
    rig.curve.updateFromProcessor();
    EXPECT_NEAR (rig.drawnDbAtFrequency (1000.0f), 2.0, 0.15);
}

TEST (GainCurve, AnUpdateDuringPaintLeavesEveryMarkAlone)
{
    CurveRig rig (48000.0);
    auto& state = rig.host.state;
    rig.curve.updateFromProcessor();

    rig.host.set ("eq_band2_gain", -4.0f);
    state.displayResetRequested = true;
    const int repaints = rig.curve.getRepaintRequests();

    juce::Image image (juce::Image::ARGB, rig.curve.getWidth(), rig.curve.getHeight(), true);
    bool ran = false;
    UpdatingRenderer renderer (image, [&] { rig.curve.updateFromProcessor(); ran = true; });
    juce::Graphics g (renderer);
    rig.curve.paint (g);

    ASSERT_TRUE (ran);
    EXPECT_TRUE (state.displayResetRequested.load());
    EXPECT_TRUE (state.coefficientsDirty[2].load());
    EXPECT_EQ (rig.curve.getRepaintRequests(), repaints);
}

TEST (GainCurve, NoGridNoCurveAndAResizeReevaluatesEveryBand)
{
    equaliser_test::HostProcessor host;
    AutoEQProcessor module { host.state };
    module.prepare ({ 48000.0, 64, 2 });
    GainCurveComponent curve { host.state };

    // Before the first layout there is nothing to draw on: every request waits.
    host.state.displayResetRequested = true;
    curve.updateFromProcessor();
    EXPECT_TRUE (host.state.displayResetRequested.load());
    EXPECT_TRUE (host.state.coefficientsDirty[1].load());
    EXPECT_TRUE (curve.getCurvePath().isEmpty());

    curve.setSize (1, 100);
    curve.updateFromProcessor();
    EXPECT_TRUE (curve.getCurvePath().isEmpty());
    EXPECT_TRUE (curve.getFillPath().isEmpty());

    curve.setSize (200, 100);
    curve.updateFromProcessor();
    EXPECT_GT (curve.getCurvePath().getBounds().getRight(), 199.0f);

    // Wider, with nothing new from the engine: the next update draws across the new width.
    curve.setSize (300, 100);
    curve.updateFromProcessor();
    EXPECT_GT (curve.getCurvePath().getBounds().getRight(), 299.0f);
}
