/*
 * Tests the compressor curve display and its threshold handle on a real processor, sized as the
 * editor places them. The display maps levels from -80 to 0 dB onto its 226 by 190 area, with
 * input along x and output upward along y, so -80 dB sits at the bottom-left corner (0, 190). Each
 * updateFromProcessor call reads the compressor record. It rebuilds the curve when needed, writes
 * one point into a 64-slot ring of level points and places the handle. The handle turns horizontal
 * drags into whole-dB threshold values inside one host gesture, which GestureRecorder counts.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/compressor/CompressorCurve.h"
#include "ui/compressor/VisualCompressorComponent.h"

#include <functional>
#include <set>

namespace
{
// Collects the point stored by each path element in order: the start for a move and the end for a
// line. For a line path this is its vertex list.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.emplace_back (it.x1, it.y1);
    return points;
}

/** The compressor display at the editor's size, on a real processor. */
class VisualCompressorTest : public uitest::ProcessorFixture
{
protected:
    // The holder stands in for the visualizer frame at 228 by 192, and the display's 1 px inset
    // matches the editor layout.
    VisualCompressorTest()
    {
        holder.setBounds (0, 0, 228, 192);
        holder.addAndMakeVisible (*display);
        display->setBounds (1, 1, 226, 190);
    }

    CompressorState& state() { return shared().compressorState; }
    VisualCompressorComponent::ThresholdControl& handle() { return display->thresholdControl; }

    void enterStaticMode (float threshold, float ratio)
    {
        setParameter ("compressor_static", 1.0f);
        setParameter ("compressor_threshold", threshold);
        setParameter ("compressor_ratio", ratio);
    }

    /** Pointer position in the handle's coordinates for a column of the display. */
    juce::Point<float> onDisplay (int x) { return { (float) (x - handle().getX()), 11.0f }; }

    juce::Component holder;
    // Held by pointer so that a test can destroy the display in the middle of a drag and build a
    // new one.
    std::unique_ptr<VisualCompressorComponent> display =
        std::make_unique<VisualCompressorComponent> (&processor.sharedState.compressorState);
};
} // namespace

TEST_F (VisualCompressorTest, CurveFollowsEstimatesInAutomaticModeAndParametersInStaticMode)
{
    // The knee comes from its parameter in both modes; only the source of threshold and ratio
    // switches.
    setParameter ("compressor_knee", 10.0f);
    state().estimatedThreshold = -30.0f;
    state().estimatedRatio = 2.0f;
    // In automatic mode the curve uses the estimates written to the record.
    EXPECT_FLOAT_EQ (display->staticCurve (-10.0f), CompressorCurve::staticCurve (-10.0f, -30.0f, 2.0f, 10.0f));

    enterStaticMode (-20.0f, 4.0f);
    EXPECT_FLOAT_EQ (display->staticCurve (-10.0f), CompressorCurve::staticCurve (-10.0f, -20.0f, 4.0f, 10.0f));
}

TEST_F (VisualCompressorTest, FirstUpdateBuildsTheCurveFromCornerToMinusOneDecibel)
{
    // With the mark cleared, the first update still has to build the curve from the empty path.
    state().curveChanged = false;
    EXPECT_TRUE (display->curvePath.isEmpty());
    display->updateFromProcessor();
    const auto points = pointsOf (display->curvePath);
    ASSERT_FALSE (points.empty());
    // (0, 190) is -80 dB in and out, the bottom-left corner.
    EXPECT_EQ (points.front(), juce::Point<float> (0.0f, 190.0f));
    // Initial estimates (threshold -15, ratio 1): the end is the -1 dB pair at 79/80 of the width.
    EXPECT_EQ (points.back(), juce::Point<float> (223.0f, 2.0f));
    EXPECT_FALSE (state().curveChanged);
}

TEST_F (VisualCompressorTest, DisplayResetStraightensTheCurveInAutomaticModeOnly)
{
    // A ratio other than 1 bends the curve, so the full curve has more points than the straight
    // reset line.
    state().estimatedRatio = 3.0f;
    display->updateFromProcessor();
    const auto fullCurve = display->curvePath;

    state().displayResetRequested = true;
    display->updateFromProcessor();
    EXPECT_FALSE (state().displayResetRequested);
    const auto straight = pointsOf (display->curvePath);
    ASSERT_EQ (straight.size(), 2u) << "one segment";
    EXPECT_EQ (straight[0], juce::Point<float> (0.0f, 190.0f));
    EXPECT_EQ (straight[1], display->levelPosition (-1.0f, display->staticCurve (-1.0f)));
    display->updateFromProcessor();
    EXPECT_EQ (pointsOf (display->curvePath).size(), 2u) << "until the engine reports a new curve";

    // A reset together with a pending change shows the full curve at once.
    state().displayResetRequested = true;
    state().curveChanged = true;
    display->updateFromProcessor();
    EXPECT_EQ (display->curvePath, fullCurve);

    // Static settings are the user's: a reset only clears the request. The
    // trail is never touched by a reset.
    enterStaticMode (-30.0f, 3.0f);
    display->updateFromProcessor();
    const auto staticCurve = display->curvePath;
    // Copied before the reset so that every slot can be compared afterwards.
    const auto trail = display->levelTrail;
    state().displayResetRequested = true;
    display->updateFromProcessor();
    EXPECT_FALSE (state().displayResetRequested);
    EXPECT_EQ (display->curvePath, staticCurve);
    // The tick added its point; the rest of the trail stays.
    EXPECT_EQ (display->trailCount, 64);
    for (size_t i = 0; i < trail.size(); ++i)
    {
        // Skips the slot this update wrote, which is the one at trailPosition, as the snap test
        // also assumes.
        if ((int) i != display->trailPosition)
        {
            EXPECT_EQ (display->levelTrail[i], trail[i]) << "trail point " << i;
        }
    }
}

TEST_F (VisualCompressorTest, LevelPointsBelowTheCurveSnapOntoIt)
{
    // Ratio 1: the curve is the diagonal.
    display->updateFromProcessor();
    // snaps says whether the stored point must lie on the curve above the measured point.
    struct Case
    {
        const char* what;
        float input, output;
        bool snaps;
    };
    // With ratio 1 the curve is the diagonal, so "below" means output under input. -10 in and -60
    // out lies under it, while -60 in and -10 out lies above it.
    const Case cases[] = {
        { "no speech: both at the floor, the curve's own corner", -80.0f, -80.0f, false },
        { "above the curve stays where measured", -60.0f, -10.0f, false },
        { "below the curve moves onto it", -10.0f, -60.0f, true },
        { "beyond the axes: clamped to the edges", 6.0f, -120.0f, true },
    };
    for (const auto& c : cases)
    {
        state().inputLevel = c.input;
        state().outputLevel = c.output;
        display->updateFromProcessor();
        const auto measured = display->levelPosition (c.input, c.output);
        // The newest point sits at trailPosition, the slot this update just wrote.
        const auto newest = display->levelTrail[(size_t) display->trailPosition];
        if (c.snaps)
        {
            // A smaller y is higher on screen, so a snapped point moves up onto the curve.
            EXPECT_LT (newest.y, measured.y) << c.what;
            juce::Point<float> onCurve;
            // The expected snap target is the path's nearest point to the measured position.
            display->curvePath.getNearestPoint (measured, onCurve);
            EXPECT_EQ (newest, onCurve) << c.what;
        }
        else
        {
            EXPECT_EQ (newest, measured) << c.what;
        }
    }
    // 6 dB lies above the 0 dB top, so both axes clamp and the point lands at (226, 0).
    EXPECT_EQ (display->levelPosition (-80.0f, -80.0f), juce::Point<float> (0.0f, 190.0f));
    EXPECT_EQ (display->levelPosition (6.0f, 6.0f), juce::Point<float> (226.0f, 0.0f));
}

TEST_F (VisualCompressorTest, TrailStartsFullOfCornerPointsAndWraps)
{
    // Before any update the ring is already full: 64 slots, write position 0, and every point at
    // (0, 0).
    EXPECT_EQ (display->trailCount, 64);
    EXPECT_EQ (display->trailPosition, 0);
    for (const auto& p : display->levelTrail)
        EXPECT_EQ (p, juce::Point<float> (0.0f, 0.0f));

    state().inputLevel = -40.0f;
    state().outputLevel = -20.0f;
    // Exactly 64 writes fill every slot and bring the position back to 0, so the ring wraps modulo
    // 64. -40 in and -20 out maps to (113, 47.5), which lies above the diagonal, so no slot is
    // snapped.
    for (int i = 0; i < 64; ++i)
        display->updateFromProcessor();
    EXPECT_EQ (display->trailPosition, 0);
    for (const auto& p : display->levelTrail)
        EXPECT_EQ (p, display->levelPosition (-40.0f, -20.0f));
}

TEST_F (VisualCompressorTest, HandleSitsAboveTheThresholdOnTheCurve)
{
    struct Case
    {
        float threshold;
        juce::Rectangle<int> bounds;
    };
    // Ratio 1: the threshold's curve point is the diagonal's.
    for (const auto c : { Case { -80.0f, { -11, 159, 22, 22 } }, Case { -40.0f, { 102, 64, 22, 22 } },
                          Case { 0.0f, { 215, -31, 22, 22 } } })
    {
        // The 22 px handle is centred on the threshold's x and sits 20 px above its curve point.
        // At -40 dB the point is (113, 95), giving a box at 113 - 11 = 102 and 95 - 20 - 11 = 64.
        // At -80 and 0 dB the box hangs past the edges.
        enterStaticMode (c.threshold, 1.0f);
        display->updateFromProcessor();
        EXPECT_EQ (handle().getBounds(), c.bounds) << c.threshold << " dB";
    }
}

TEST_F (VisualCompressorTest, DragSetsWholeDecibelsInsideOneGesture)
{
    enterStaticMode (-40.0f, 2.0f);
    display->updateFromProcessor();
    // Forced visible because no editor is present to show it for static mode.
    handle().setVisible (true);
    uitest::GestureRecorder recorder (processor);

    // Absolute mapping at the display's real width of 226 px.
    struct Case
    {
        int x;
        float threshold;
    };
    // Each drag starts at the handle's centre (11, 11) and ends over the given display column.
    // Column 113, the centre, maps back to -40, while the two edges give -74 and -8.
    for (const auto c : { Case { 0, -74.0f }, Case { 113, -40.0f }, Case { 150, -26.0f }, Case { 226, -8.0f } })
    {
        uitest::drag (handle(), { 11.0f, 11.0f }, onDisplay (c.x));
        EXPECT_FLOAT_EQ (parameterValue ("compressor_threshold"), c.threshold) << "x = " << c.x;
    }
    // Four drags give four begin/end pairs, one gesture per drag.
    EXPECT_EQ (recorder.begins ("compressor_threshold"), 4);
    EXPECT_EQ (recorder.ends ("compressor_threshold"), 4);
    EXPECT_TRUE (recorder.balanced());

    // Pixel by pixel from x = 113 to 140: one change per new whole dB.
    setParameter ("compressor_threshold", -40.0f);
    recorder.clear();
    // Sent event by event, with a press, one drag per pixel and one release, so that the whole run
    // forms a single gesture.
    handle().mouseDown (uitest::mouseEvent (handle(), onDisplay (113)));
    std::set<float> seen { -40.0f };
    for (int x = 113; x <= 140; ++x)
    {
        handle().mouseDrag (uitest::mouseEvent (handle(), onDisplay (x), 1, true));
        // Records the whole-dB value each column maps to, using the same mapping as the handle;
        // the set keeps only distinct values.
        seen.insert (CompressorCurve::thresholdForPointer (x, 226, -80.0f));
    }
    handle().mouseUp (uitest::mouseEvent (handle(), onDisplay (140)));
    // The number of changes equals the distinct values minus the starting -40, which the parameter
    // already held. Columns that map to the same whole dB send nothing more.
    EXPECT_EQ (recorder.changes ("compressor_threshold"), (int) seen.size() - 1);
    EXPECT_EQ (recorder.order(),
               (std::vector<std::string> { "begin:compressor_threshold", "end:compressor_threshold" }));

    // A press without movement: one gesture, no change.
    recorder.clear();
    uitest::click (handle(), { 11.0f, 11.0f });
    EXPECT_EQ (recorder.begins ("compressor_threshold"), 1);
    EXPECT_EQ (recorder.ends ("compressor_threshold"), 1);
    EXPECT_EQ (recorder.changes ("compressor_threshold"), 0);
}

TEST_F (VisualCompressorTest, GesturesBalanceWhenTheDragIsCutShort)
{
    enterStaticMode (-40.0f, 2.0f);
    display->updateFromProcessor();

    struct Case
    {
        const char* what;
        std::function<void()> interrupt;
    };
    // Each interruption here must end the open gesture by itself: disabling the parent, hiding the
    // handle, or destroying the display.
    const Case cases[] = {
        { "module switched off mid-drag", [&] { holder.setEnabled (false); } },
        { "handle hidden mid-drag (automatic mode)", [&] { handle().setVisible (false); } },
        { "display destroyed mid-drag", [&] { display.reset(); } },
    };
    for (const auto& c : cases)
    {
        holder.setEnabled (true);
        // A previous case may have destroyed the display, so a new one is built and updated to
        // give the handle a curve position again.
        if (display == nullptr)
        {
            display = std::make_unique<VisualCompressorComponent> (&state());
            holder.addAndMakeVisible (*display);
            display->setBounds (1, 1, 226, 190);
            display->updateFromProcessor();
        }
        handle().setVisible (true);
        uitest::GestureRecorder recorder (processor);

        // Taken before the interruption, and not used again once the display is destroyed.
        auto& h = handle();
        h.mouseDown (uitest::mouseEvent (h, { 11.0f, 11.0f }));
        // Moves 29 px right with the button held, so the drag has begun and a gesture is open.
        h.mouseDrag (uitest::mouseEvent (h, { 40.0f, 11.0f }, 1, true));
        c.interrupt();
        // The interruption alone has ended the gesture, before any release arrives.
        EXPECT_EQ (recorder.ends ("compressor_threshold"), 1) << c.what;
        if (display != nullptr)
        {
            EXPECT_FALSE (display->thresholdControl.isDragging) << c.what;
            // The release that follows ends nothing more.
            h.mouseUp (uitest::mouseEvent (h, { 40.0f, 11.0f }));
        }
        EXPECT_EQ (recorder.begins ("compressor_threshold"), 1) << c.what;
        EXPECT_EQ (recorder.ends ("compressor_threshold"), 1) << c.what;
        EXPECT_TRUE (recorder.balanced()) << c.what;
    }
}

TEST_F (VisualCompressorTest, DisabledOrMisplacedHandleIgnoresThePointer)
{
    enterStaticMode (-40.0f, 2.0f);
    display->updateFromProcessor();
    uitest::GestureRecorder recorder (processor);

    // A disabled parent makes the handle ignore both the press and the drag.
    holder.setEnabled (false);
    uitest::drag (handle(), { 11.0f, 11.0f }, onDisplay (200));
    EXPECT_FALSE (handle().isDragging);
    holder.setEnabled (true);

    // A handle that is not inside its display has nothing to measure against.
    VisualCompressorComponent::ThresholdControl stray (&state());
    juce::Component elsewhere;
    elsewhere.setBounds (0, 0, 200, 100);
    elsewhere.addAndMakeVisible (stray);
    stray.setBounds (0, 0, 22, 22);
    // Dragged twice to show the stray handle stays inert on repeated attempts.
    uitest::drag (stray, { 11.0f, 11.0f }, { 150.0f, 11.0f });
    uitest::drag (stray, { 11.0f, 11.0f }, { 150.0f, 11.0f });

    EXPECT_EQ (recorder.begins ("compressor_threshold"), 0);
    EXPECT_EQ (recorder.ends ("compressor_threshold"), 0);
    EXPECT_EQ (recorder.changes ("compressor_threshold"), 0);
    EXPECT_EQ (handle().getTooltip(), "Drag icon to change the threshold of the compressor.");
}

TEST_F (VisualCompressorTest, CurveAndDotsDimWithTheModule)
{
    // All 64 trail points on one spot, away from the curve and the grid.
    state().inputLevel = -60.0f;
    // -60 in and -5 out is about (56.5, 11.9), far above the diagonal, so no snapping moves the
    // dots.
    state().outputLevel = -5.0f;
    for (int i = 0; i < 64; ++i)
        display->updateFromProcessor();
    // toInt gives the pixel that the colour checks below read.
    const auto dot = display->levelTrail[(size_t) display->trailPosition].toInt();

    // Brightest grey pixel around the diagonal curve, between grid columns
    // and away from the labels.
    auto curveBrightness = [&] (const juce::Image& image) {
        int brightest = 0;
        // The diagonal crosses this window near (105, 101.7), since 190 - 105 / 226 × 190 ≈ 101.7.
        for (int x = 100; x < 110; ++x)
            for (int y = 80; y < 125; ++y)
                if (std::abs (uitest::pixel (image, x, y).getRed() - uitest::pixel (image, x, y).getBlue()) < 4)
                    brightest = std::max (brightest, (int) uitest::pixel (image, x, y).getRed());
        return brightest;
    };

    const auto enabled = uitest::snapshot (*display);
    EXPECT_TRUE (uitest::near (uitest::pixel (enabled, dot.x, dot.y), juce::Colour (0xff00ffff)));
    const int enabledCurve = curveBrightness (enabled);
    EXPECT_GT (enabledCurve, 0x80);
    EXPECT_TRUE (uitest::near (uitest::pixel (enabled, 5, 180), juce::Colours::black));

    // Disabling the holder dims the display, which is its child.
    holder.setEnabled (false);
    const auto disabled = uitest::snapshot (*display);
    EXPECT_TRUE (uitest::near (uitest::pixel (disabled, dot.x, dot.y), juce::Colour (0xff006464)));
    // Same geometry, so the antialiased brightness scales with the colour: 0x8c against 0xc8.
    EXPECT_NEAR ((float) curveBrightness (disabled) / (float) enabledCurve, 140.0f / 200.0f, 0.05f);
}
