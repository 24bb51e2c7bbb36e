/*
 * Tests the band-handle layer, a VisualBandControlsWrapper on the real processor's shared state,
 * in static mode at 200 x 100. Handles are placed from the band parameters. A press, drag and
 * release on a handle write frequency and gain inside host gestures, which GestureRecorder counts
 * and orders. The wheel sets the selected band's Q without a gesture. A held handle must close its
 * gestures once when disabled, hidden or destroyed. The helpers call the handles' mouse methods
 * directly, converting between layer and handle coordinates. The colour test uses the full
 * EQVisualizerComponent so handles are drawn over the curve.
 */
#include "ui/equaliser/EQVisualizerComponent.h"

#include "tests/ui/support/UiTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Handle = VisualBandControlsWrapper::VisualBandControl;

/** The real processor in static mode with a 200 x 100 handle layer on its record. */
class BandHandles : public uitest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because eq() reads the fixture's shared state, which the
        // wrapper is then built on.
        uitest::ProcessorFixture::SetUp();
        setParameter ("eq_static", 1.0f);
        wrapper = std::make_unique<VisualBandControlsWrapper> (eq());
        wrapper->setSize (200, 100);
    }

    AutoEQState& eq() { return shared().autoEQState; }
    // getHandle returns a pointer that is dereferenced unchecked, so the band must be 0 to 3 and
    // the wrapper must exist.
    Handle& handle (int band) { return *wrapper->getHandle (band); }

    /** The handle's centre in the layer. */
    juce::Point<int> centre (int band) { return handle (band).getBounds().getCentre(); }

    /** Where the layer puts a band of this frequency (Hz) and gain (dB). */
    juce::Point<int> pointOf (float frequency, float gainDb)
    {
        // The layer's own mappings are used with zero offset; the dB value becomes linear first
        // because gainToY takes a linear gain. Both coordinates truncate, the same way handle
        // centres land on whole pixels.
        const float y = wrapper->gainToY (std::pow (10.0f, gainDb / 20.0f), eq().displayMinDb, eq().displayMaxDb, 0.0f);
        return { (int) wrapper->frequencyToX (frequency), (int) y };
    }

    // (11, 11) is the centre of a 22 x 22 handle.
    void press (int band) { handle (band).mouseDown (uitest::mouseEvent (handle (band), { 11, 11 })); }

    /** Drags the held handle so that the pointer is at a point of the layer. */
    void dragTo (int band, juce::Point<int> inLayer)
    {
        auto& h = handle (band);
        // The layer point becomes handle-local by subtracting the handle's position. The event's
        // down position is the handle centre, so the drag is measured from where the press landed.
        const auto local = (inLayer - h.getPosition()).toFloat();
        h.mouseDrag (uitest::mouseEvent (h, local, 1, true, {}, juce::Point<float> { 11.0f, 11.0f }));
    }

    // The release is sent with the button flag still set, as a real release event carries it.
    void release (int band) { handle (band).mouseUp (uitest::mouseEvent (handle (band), { 11, 11 }, 1, true)); }

    void turnWheel (float deltaY)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = deltaY;
        // The wheel goes to the layer, not to a handle, because it acts on whichever band is
        // selected.
        wrapper->mouseWheelMove (uitest::mouseEvent (*wrapper, { 50, 50 }), wheel);
    }

    std::unique_ptr<VisualBandControlsWrapper> wrapper;
};
} // namespace

TEST_F (BandHandles, ThreeHandlesSitWhereTheParametersPutThem)
{
    setParameter ("eq_band1_freq", 150.0f);
    setParameter ("eq_band1_gain", -3.0f);
    setParameter ("eq_band2_freq", 1200.0f);
    setParameter ("eq_band2_gain", 2.0f);
    setParameter ("eq_band3_freq", 6000.0f);
    setParameter ("eq_band3_gain", -9.0f);
    // Handles move only when placeHandles runs, so it follows the parameter writes.
    wrapper->placeHandles();

    // Handle 0 exists but is never shown; bands 1 to 3 carry the parameters.
    EXPECT_FALSE (handle (0).isVisible());
    EXPECT_EQ (centre (1), pointOf (150.0f, -3.0f));
    EXPECT_EQ (centre (2), pointOf (1200.0f, 2.0f));
    EXPECT_EQ (centre (3), pointOf (6000.0f, -9.0f));
    for (int band : { 1, 2, 3 })
    {
        EXPECT_TRUE (handle (band).isVisible()) << band;
        EXPECT_EQ (handle (band).getWidth(), 22);
        EXPECT_EQ (handle (band).getHeight(), 22);
        EXPECT_TRUE (handle (band).getTooltip().startsWith ("Drag icon to change frequency/gain of the "));
    }
}

TEST_F (BandHandles, GainsWithoutADecibelValueSitOnTheBottomEdge)
{
    for (const float gain : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // Writes a linear gain straight into the shared state, bypassing the parameter, and
        // repositions band 2 alone.
        eq().bands[2].gain = gain;
        wrapper->placeHandle (2);
        // y 100 is the layer's bottom edge, the same fallback gainToY uses.
        EXPECT_EQ (centre (2).y, 100) << gain;
    }
}

TEST_F (BandHandles, DragWritesFrequencyAndGainInOneGesturePerParameter)
{
    uitest::GestureRecorder recorder (processor);

    press (2);
    // Two distinct positions give two changes per parameter. The repeated third position adds
    // none.
    dragTo (2, { 60, 30 });
    dragTo (2, { 100, 50 });
    dragTo (2, { 100, 50 }); // unchanged: writes nothing
    release (2);

    // The parameter holds exactly 985 Hz, while dragTarget alone gives 984.9 Hz.
    EXPECT_EQ (parameterValue ("eq_band2_freq"), 985.0f); // 50 * 2^4.3
    EXPECT_NEAR (parameterValue ("eq_band2_gain"), -5.0f, 1.0e-4f);
    // The state holds linear gain: -5 dB is 10^(-0.25), about 0.5623.
    EXPECT_NEAR (eq().bands[2].gain.load(), 0.5623f, 1.0e-3f);
    EXPECT_EQ (centre (2), pointOf (985.0f, -5.0f));

    for (const char* id : { "eq_band2_freq", "eq_band2_gain" })
    {
        EXPECT_EQ (recorder.begins (id), 1) << id;
        EXPECT_EQ (recorder.ends (id), 1) << id;
        EXPECT_EQ (recorder.changes (id), 2) << id;
    }
    // Both gestures share the drag; the frequency gesture opens before the gain gesture and also
    // closes first.
    const auto order = recorder.order();
    auto at = [&] (const std::string& entry) { return std::find (order.begin(), order.end(), entry) - order.begin(); };
    EXPECT_LT (at ("begin:eq_band2_freq"), at ("begin:eq_band2_gain"));
    EXPECT_LT (at ("end:eq_band2_freq"), at ("end:eq_band2_gain"));
    EXPECT_TRUE (recorder.balanced());
    EXPECT_EQ (eq().selectedBand.load(), 2);
}

TEST_F (BandHandles, DragsStopAtTheMarginsAndTheParameterRanges)
{
    press (1);
    dragTo (1, { -40, 50 }); // 58 Hz at the left margin, limited to 100 Hz by the parameter
    EXPECT_EQ (parameterValue ("eq_band1_freq"), 100.0f);
    // The handle follows the limited value, not the pointer.
    EXPECT_EQ (centre (1).x, pointOf (100.0f, 0.0f).x);
    release (1);

    press (2);
    dragTo (2, { 100, 400 }); // below the bottom: 15 px margin, -12 dB
    EXPECT_NEAR (parameterValue ("eq_band2_gain"), -12.0f, 1.0e-4f);
    dragTo (2, { 400, -40 }); // top right: 195 px gives 18.0 kHz, limited to 3 kHz; 5 px gives +4 dB
    EXPECT_EQ (parameterValue ("eq_band2_freq"), 3000.0f);
    EXPECT_NEAR (parameterValue ("eq_band2_gain"), 4.0f, 1.0e-4f);
    release (2);
}

TEST_F (BandHandles, WheelSetsTheSelectedBandsQWithoutAGesture)
{
    // Bands 1 and 3 stop at Q 1.0 for the same step, so their upper bound is lower than band 2's.
    // A -1 step stops at 0.5 on every band.
    struct Row { int band; const char* id; float deltaY; float expected; };
    const Row rows[] = {
        { 2, "eq_band2_quality", 0.5f, 1.7f },
        { 1, "eq_band1_quality", 0.5f, 1.0f },
        { 3, "eq_band3_quality", 0.5f, 1.0f },
        { 2, "eq_band2_quality", -1.0f, 0.5f },
        { 1, "eq_band1_quality", -1.0f, 0.5f },
    };
    for (const auto& row : rows)
    {
        setParameter (row.id, 0.7f);
        // A press and release selects the band the wheel will act on.
        press (row.band);
        release (row.band);
        // The recorder starts after the selection, so it sees only what the wheel writes.
        uitest::GestureRecorder recorder (processor);
        turnWheel (row.deltaY);
        EXPECT_NEAR (parameterValue (row.id), row.expected, 1.0e-4f) << row.id << " " << row.deltaY;
        EXPECT_EQ (recorder.begins (row.id), 0);
        EXPECT_EQ (recorder.ends (row.id), 0);
    }

    // A press beside the handles clears the selection: the wheel no longer acts.
    setParameter ("eq_band2_quality", 0.7f);
    press (2);
    release (2);
    // A press on the layer at a point away from every handle clears the selection to -1.
    wrapper->mouseDown (uitest::mouseEvent (*wrapper, { 3, 3 }));
    EXPECT_EQ (eq().selectedBand.load(), -1);
    uitest::GestureRecorder recorder (processor);
    turnWheel (0.5f);
    EXPECT_EQ (recorder.changes ("eq_band2_quality"), 0);
    EXPECT_NEAR (parameterValue ("eq_band2_quality"), 0.7f, 1.0e-4f);
}

TEST_F (BandHandles, AHeldHandleEndsItsGesturesWhenDisabledHiddenOrDestroyed)
{
    struct Case { const char* name; std::function<void()> interrupt; };
    const Case cases[] = {
        { "layer disabled", [this] { wrapper->setEnabled (false); } },
        { "layer hidden", [this] { wrapper->setVisible (false); } },
        { "handle disabled", [this] { handle (3).setEnabled (false); } },
        { "layer destroyed", [this] { wrapper.reset(); } },
    };
    for (const auto& c : cases)
    {
        // A fresh layer for each case, since the cases leave it disabled, hidden or destroyed.
        wrapper = std::make_unique<VisualBandControlsWrapper> (eq());
        wrapper->setSize (200, 100);
        wrapper->setVisible (true);
        uitest::GestureRecorder recorder (processor);

        press (3);
        // Parameters persist across cases, so each case drags to a different x (150, 160, 170,
        // 180). That makes every case's drag change the frequency, giving the single change
        // counted at the end.
        dragTo (3, { 150 + 10 * (int) (&c - cases), 40 });
        c.interrupt();
        EXPECT_EQ (recorder.ends ("eq_band3_freq"), 1) << c.name;
        EXPECT_EQ (recorder.ends ("eq_band3_gain"), 1) << c.name;

        // After destruction no handle is left to send events to.
        if (wrapper != nullptr)
        {
            release (3); // the late release ends nothing twice
            dragTo (3, { 100, 20 }); // and a disabled handle writes nothing
        }
        EXPECT_TRUE (recorder.balanced()) << c.name;
        // Exactly one frequency change in every case: nothing after the interruption writes.
        EXPECT_EQ (recorder.changes ("eq_band3_freq"), 1) << c.name;
    }
}

TEST_F (BandHandles, DiscsShowTheSelectionAndRingsThePressAndEnablement)
{
    setParameter ("eq_band1_freq", 150.0f);
    setParameter ("eq_band2_freq", 1200.0f);
    setParameter ("eq_band2_gain", 0.0f);
    setParameter ("eq_band3_freq", 6000.0f);
    EQVisualizerComponent display (eq());
    display.setSize (228, 192);
    const auto& layer = display.bandControls;

    auto ringAndDisc = [&] (int band) {
        const auto image = uitest::snapshot (display);
        const auto c = layer.getHandle (band)->getBounds().getCentre();
        // The ring is sampled 9 px left of the handle centre and the disc 6 px left of it.
        return std::make_pair (uitest::pixel (image, c.x - 9, c.y), uitest::pixel (image, c.x - 6, c.y));
    };
    auto& h2 = *layer.getHandle (2);

    auto [ring, disc] = ringAndDisc (2);
    // An idle handle shows an orange ring around a black disc.
    EXPECT_TRUE (uitest::near (ring, juce::Colour (0xffffa500))) << ring.toString();
    EXPECT_TRUE (uitest::near (disc, juce::Colour (0xff000000))) << disc.toString();

    h2.mouseDown (uitest::mouseEvent (h2, { 11, 11 }));
    std::tie (ring, disc) = ringAndDisc (2);
    // While pressed, band 2 shows a red ring and a grey disc, and band 3's disc stays black, so
    // only the selected band's disc changes.
    EXPECT_TRUE (uitest::near (ring, juce::Colour (0xffff0000))) << ring.toString();
    EXPECT_TRUE (uitest::near (disc, juce::Colour (0xff808080))) << disc.toString();
    std::tie (ring, disc) = ringAndDisc (3);
    EXPECT_TRUE (uitest::near (disc, juce::Colour (0xff000000))) << disc.toString();

    h2.mouseUp (uitest::mouseEvent (h2, { 11, 11 }));
    std::tie (ring, disc) = ringAndDisc (2);
    EXPECT_TRUE (uitest::near (ring, juce::Colour (0xffffa500))) << ring.toString();

    // Disabling the whole display turns the ring dark slate.
    display.setEnabled (false);
    std::tie (ring, disc) = ringAndDisc (2);
    EXPECT_TRUE (uitest::near (ring, juce::Colour (0xff2f4f4f))) << ring.toString();
}
