#include "ui/loudness_boost/LUFSProgressComponent.h"

#include "tests/ui/support/UiTestRig.h"
#include "ui/loudness_boost/LoudnessHistoryGeometry.h"

namespace
{
/** A history view on the real processor's record, 200 x 100, painted once so that
    the target line (default -18 dB LUFS) sits at y 45. */
class LoudnessHistoryViewTest : public uitest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        uitest::ProcessorFixture::SetUp();
        view = std::make_unique<LUFSProgressComponent> (&limiter());
        view->setSize (200, 100);
        paintView();
    }

    LimiterState& limiter() { return shared().limiterState; }
    juce::Image paintView() { return uitest::snapshot (*view); }
    static juce::Point<float> at (int y) { return {100.0f, (float) y}; }
    void move (int y) { view->mouseMove (uitest::mouseEvent (*view, at (y))); }
    void press (int y) { view->mouseDown (uitest::mouseEvent (*view, at (y))); }
    void dragTo (int y, int downY) { view->mouseDrag (uitest::mouseEvent (*view, at (y), 1, true, {}, at (downY))); }
    void release (int y) { view->mouseUp (uitest::mouseEvent (*view, at (y))); }

    void publish (float loudness)
    {
        limiter().outputLoudness = loudness;
        limiter().newLoudnessValue = true;
    }

    std::unique_ptr<LUFSProgressComponent> view;
};

const char* target = "loudness_lufs";
} // namespace

TEST_F (LoudnessHistoryViewTest, RingTakesOnePublishedValuePerTickAndWrapsAfterAHundred)
{
    const auto& history = view->getHistory();
    ASSERT_EQ (history.size(), 100u);
    EXPECT_EQ (view->getNewestIndex(), 0);
    for (float v : history)
        EXPECT_EQ (v, -80.0f);

    // Several publications between ticks yield one entry, the latest; the flag is consumed.
    publish (-30.0f);
    publish (-20.0f);
    view->updateHistory();
    EXPECT_EQ (view->getNewestIndex(), 1);
    EXPECT_EQ (history[1], -20.0f);
    EXPECT_FALSE (limiter().newLoudnessValue);

    // No publication since the last tick: an empty entry, not the stale value.
    view->updateHistory();
    EXPECT_EQ (history[2], -80.0f);

    // Stored as published, unclamped.
    publish (-1.0f);
    view->updateHistory();
    EXPECT_EQ (history[3], -1.0f);

    for (int tick = 4; tick <= 99; ++tick)
        view->updateHistory();
    EXPECT_EQ (view->getNewestIndex(), 99);
    publish (-25.0f);
    view->updateHistory();
    EXPECT_EQ (view->getNewestIndex(), 0);
    EXPECT_EQ (history[0], -25.0f);
    EXPECT_EQ (history[1], -20.0f);
}

TEST_F (LoudnessHistoryViewTest, DisplayResetEmptiesTheRingThenAppendsTheTicksValue)
{
    for (float v : {-20.0f, -21.0f, -22.0f})
    {
        publish (v);
        view->updateHistory();
    }
    ASSERT_EQ (view->getNewestIndex(), 3);

    // The header's Reset: everything is -80, the index stays, and the tick's own value follows it.
    shared().requestReset();
    view->updateHistory();
    EXPECT_FALSE (limiter().displayResetRequested);
    EXPECT_EQ (view->getNewestIndex(), 4);
    for (float v : view->getHistory())
        EXPECT_EQ (v, -80.0f);

    // A value the audio thread publishes after the Reset wins over the Reset's -80.
    shared().requestReset();
    publish (-19.0f);
    view->updateHistory();
    EXPECT_EQ (view->getHistory()[5], -19.0f);
    EXPECT_EQ (view->getHistory()[4], -80.0f);
}

TEST_F (LoudnessHistoryViewTest, PressOnTheLineDragAndReleaseSendOneBalancedGesture)
{
    uitest::GestureRecorder recorder (processor);
    ASSERT_EQ (view->getTargetLineY(), 45);

    move (49); // 4 px below the line still grabs it
    EXPECT_TRUE (view->isLineHovered());
    press (49);
    EXPECT_TRUE (view->isLineDragged());
    EXPECT_EQ (recorder.changes (target), 0); // the press writes nothing

    // 45 and 46 differ (-17 then -18), 50 and 51 give -19 twice: one change for each whole dB.
    for (int y : {45, 46, 50, 51, 130})
        dragTo (y, 49);
    release (130);

    EXPECT_EQ (recorder.begins (target), 1);
    EXPECT_EQ (recorder.ends (target), 1);
    EXPECT_EQ (recorder.changes (target), 4);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_FLOAT_EQ (parameterValue (target), -25.0f);
    EXPECT_FALSE (view->isLineDragged());
    EXPECT_TRUE (view->isLineHovered()); // only a move or an exit changes hovering

    // A second press without a move starts a new drag; the line now sits at -25.
    press (130);
    EXPECT_EQ (recorder.begins (target), 2);
    release (130);
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (LoudnessHistoryViewTest, PressAwayFromTheLineBeginsNothingAndItsReleaseEndsNothing)
{
    uitest::GestureRecorder recorder (processor);
    move (40); // 5 px above the line: not close enough
    EXPECT_FALSE (view->isLineHovered());
    press (40);
    dragTo (20, 40);
    release (20);
    EXPECT_EQ (recorder.begins (target), 0);
    EXPECT_EQ (recorder.ends (target), 0);
    EXPECT_EQ (recorder.changes (target), 0);
    EXPECT_FLOAT_EQ (parameterValue (target), -18.0f);
}

TEST_F (LoudnessHistoryViewTest, AnExitMidDragDoesNotLoseTheOpenGesture)
{
    uitest::GestureRecorder recorder (processor);
    move (45);
    press (45);
    view->mouseExit (uitest::mouseEvent (*view, at (45)));
    EXPECT_FALSE (view->isLineDragged());
    EXPECT_FALSE (view->isLineHovered());
    release (45);
    EXPECT_EQ (recorder.begins (target), 1);
    EXPECT_EQ (recorder.ends (target), 1);
}

TEST_F (LoudnessHistoryViewTest, DisablingOrDestroyingTheViewMidDragEndsTheGestureOnce)
{
    uitest::GestureRecorder recorder (processor);
    move (45);
    press (45);
    dragTo (50, 45);

    // Disabled through an ancestor, as the module frame does.
    juce::Component frame;
    frame.addAndMakeVisible (*view);
    frame.setEnabled (false);
    EXPECT_EQ (recorder.ends (target), 1);

    // Ignored while disabled: neither the release nor further drags do anything.
    dragTo (60, 45);
    release (60);
    EXPECT_EQ (recorder.ends (target), 1);
    EXPECT_FLOAT_EQ (parameterValue (target), -19.0f);

    frame.setEnabled (true);
    release (60);
    EXPECT_EQ (recorder.ends (target), 1);
    EXPECT_TRUE (recorder.balanced());

    frame.removeChildComponent (view.get());
    move (45);
    press (45);
    view.reset();
    EXPECT_EQ (recorder.begins (target), 2);
    EXPECT_EQ (recorder.ends (target), 2);
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (LoudnessHistoryViewTest, LineBandAndDotsDrawnInTheirColoursEnabledAndDisabled)
{
    // A dot 50 ticks old at -19.5 dB LUFS sits mid-view (100, 50), where the dots' radial fill is opaque.
    publish (-19.5f);
    view->updateHistory();
    for (int tick = 0; tick < 50; ++tick)
        view->updateHistory();

    struct Probe
    {
        const char* what;
        int x, y;
        juce::Colour enabled, disabled;
    };
    // An idle line is 1 px thick on y 45, so it half-covers row 45 over the band.
    const auto idleLine = juce::Colour (0xff787878).interpolatedWith (juce::Colour (0xff323232), 0.5f);
    const auto idleLineDisabled = juce::Colour (0xff5c5c5c).interpolatedWith (juce::Colour (0xff262626), 0.5f);
    const Probe probes[] = {
        {"line dash", 1, 45, idleLine, idleLineDisabled},
        {"band centre in the dash gap", 4, 45, juce::Colour (0xff323232), juce::Colour (0xff262626)},
        {"band edge 5 dB above", 20, 31, juce::Colour (0xff0f0f0f), juce::Colour (0xff0b0b0b)},
        {"band edge 5 dB below", 20, 59, juce::Colour (0xff0f0f0f), juce::Colour (0xff0b0b0b)},
        {"background", 20, 20, juce::Colour (0xff000000), juce::Colour (0xff000000)},
        {"dot", 100, 50, juce::Colour (0xff00ffff), juce::Colour (0xff646464)},
    };
    for (bool enabled : {true, false})
    {
        view->setEnabled (enabled);
        const auto image = paintView();
        for (const auto& p : probes)
        {
            const auto expected = enabled ? p.enabled : p.disabled;
            const auto actual = uitest::pixel (image, p.x, p.y);
            EXPECT_TRUE (uitest::near (actual, expected))
                << p.what << (enabled ? " enabled: " : " disabled: ") << actual.toDisplayString (true) << " expected "
                << expected.toDisplayString (true);
        }
    }
}

TEST_F (LoudnessHistoryViewTest, HoverAndDragChangeTheLinesColourButNotWhileDisabled)
{
    // Hovered and dragged lines are 2 px thick and cover rows 44 and 45 fully.
    auto lineAt = [&] (int x) { return uitest::pixel (paintView(), x, 45); };
    move (46);
    EXPECT_TRUE (uitest::near (lineAt (1), juce::Colour (0xff00ffff))) << lineAt (1).toDisplayString (true);
    press (46);
    EXPECT_TRUE (uitest::near (lineAt (1), juce::Colour (0xffffffff))) << lineAt (1).toDisplayString (true);
    release (46);
    view->setEnabled (false);
    const auto disabledLine = juce::Colour (0xff5c5c5c).interpolatedWith (juce::Colour (0xff262626), 0.5f);
    EXPECT_TRUE (uitest::near (lineAt (1), disabledLine)) << lineAt (1).toDisplayString (true);
    view->mouseExit (uitest::mouseEvent (*view, at (46)));
    EXPECT_TRUE (view->isLineHovered()); // a disabled view keeps its flags
}

TEST_F (LoudnessHistoryViewTest, EmptyAndQuietEntriesLeaveNoDot)
{
    publish (-35.0f); // y 96: more than 5 px into the bottom edge
    view->updateHistory();
    const auto image = paintView();
    for (int y = 90; y < 100; ++y)
        EXPECT_TRUE (uitest::near (uitest::pixel (image, 198, y), juce::Colours::black)) << y;
}
