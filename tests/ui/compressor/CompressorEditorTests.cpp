/*
 * Drives the compressor editor against a real processor through the shared fixture. The tests
 * check its layout, its mode buttons, host state loads, the ratio knob's texts and how it dims
 * when disabled. The editor's timer is stopped, so each test calls uitest::tick to run what one
 * timer tick would, and uitest::pump to let queued messages arrive. The mode buttons write
 * compressor_static at once, but the visible controls change only when a later tick reads that
 * parameter back. The tests check both sides of that gap.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/compressor/CompressorEditor.h"

namespace
{
class CompressorEditorTest : public uitest::ProcessorFixture
{
protected:
    // Sets the size the module frame gives the panel; every bound checked in Layout follows from
    // 236 by 273.
    CompressorEditorTest()
    {
        editor.stopTimer(); // stepped by hand
        editor.setSize (236, 273);
    }

    CompressorState& state() { return shared().compressorState; }
    // The curve display sits inside the editor's visualizer holder, and its threshold handle is
    // one of the controls whose visibility follows the mode.
    VisualCompressorComponent& display() { return editor.compressorVisualizer.visualCompressor; }

    /** Which controls show: knob, handle, label, freeze, automatic. */
    std::vector<bool> visibleControls()
    {
        // The order matches the two expected vectors below, so a mismatch shows which control is
        // wrong by its position.
        return { editor.ratioKnob.isVisible(), display().thresholdControl.isVisible(),
                 editor.automaticModeLabel.isVisible(), editor.freezeButton.isVisible(),
                 editor.automaticButton.isVisible() };
    }
    // Automatic mode shows only the label and the freeze button, and static mode shows the other
    // three, so the two vectors are exact complements.
    const std::vector<bool> automaticControls { false, false, true, true, false };
    const std::vector<bool> staticControls { true, true, false, false, true };

    // Reads and writes the processor's compressor record directly through this pointer.
    CompressorEditor editor { &processor.sharedState.compressorState };
};
} // namespace

TEST_F (CompressorEditorTest, Layout)
{
    // The visualizer keeps a 4 px margin, so it is 236 - 8 = 228 wide. The display inside it has a
    // further 1 px border, so it is 228 - 2 = 226 wide.
    EXPECT_EQ (editor.compressorVisualizer.getBounds(), juce::Rectangle<int> (4, 4, 228, 192));
    EXPECT_EQ (display().getBounds(), juce::Rectangle<int> (1, 1, 226, 190));
    // The 70 px knob is centred at (236 - 70) / 2 = 83, and its 22 px caption sits directly above
    // it: 198 + 22 = 220.
    EXPECT_EQ (editor.ratioKnob.getBounds(), juce::Rectangle<int> (83, 220, 70, 60));
    EXPECT_EQ (editor.ratioKnob.captionLabel.getBounds(), juce::Rectangle<int> (83, 198, 70, 22));
    EXPECT_EQ (editor.automaticModeLabel.getBounds(), juce::Rectangle<int> (83, 227, 70, 36));
    EXPECT_EQ (editor.freezeButton.getBounds(), juce::Rectangle<int> (159, 225, 50, 40));
    // Freeze and automatic share one box, and the mode decides which of the two shows.
    EXPECT_EQ (editor.automaticButton.getBounds(), juce::Rectangle<int> (159, 225, 50, 40));

    // Narrower than 80 px: the whole width is the button box.
    editor.setSize (70, 273);
    EXPECT_EQ (editor.freezeButton.getBounds(), juce::Rectangle<int> (-2, 225, 50, 40));
    // Centring still holds here: (70 - 70) / 2 = 0.
    EXPECT_EQ (editor.ratioKnob.getBounds(), juce::Rectangle<int> (0, 220, 70, 60));
}

TEST_F (CompressorEditorTest, ModeButtonsSetTheParameterAndTheControlsFollowAtTheNextTick)
{
    // Zero confirms the fixture's stopTimer, so only the explicit ticks below change the controls.
    EXPECT_EQ (editor.getTimerInterval(), 0);
    EXPECT_EQ (visibleControls(), automaticControls);

    // Let the compressor estimate from speech, then freeze that estimate.
    processor.vadProcessor.probabilityOverride = 1.0f;
    // Six seconds of forced speech give the estimator time to leave its initial value, and the
    // assertion checks that before anything is frozen.
    processSeconds (6.0);
    uitest::tick (editor);
    ASSERT_NE (state().estimatedThreshold.load(), -15.0f) << "the demo clip moved the estimate";
    // Cleared so that the expectation after the click proves the freeze itself raised the mark.
    state().curveChanged = false;
    uitest::GestureRecorder recorder (processor);

    editor.freezeButton.triggerClick();
    uitest::pump (20);
    EXPECT_EQ (parameterValue ("compressor_static"), 1.0f);
    EXPECT_EQ (visibleControls(), automaticControls) << "until the next tick";
    // Freezing copies the current estimates into the static parameters, and the tolerances leave
    // room between the stored parameter value and the float estimate.
    EXPECT_NEAR (parameterValue ("compressor_threshold"), state().estimatedThreshold.load(), 0.051f);
    EXPECT_NEAR (parameterValue ("compressor_ratio"), state().estimatedRatio.load(), 0.0051f);
    EXPECT_TRUE (state().curveChanged);
    EXPECT_EQ (recorder.begins ("compressor_static"), 0) << "the mode switch is not automatable";
    EXPECT_TRUE (recorder.balanced());
    // This tick both switches the controls and consumes the curveChanged mark.
    uitest::tick (editor);
    EXPECT_EQ (visibleControls(), staticControls);
    EXPECT_FALSE (state().curveChanged);

    editor.automaticButton.triggerClick();
    uitest::pump (20);
    EXPECT_EQ (parameterValue ("compressor_static"), 0.0f);
    uitest::tick (editor);
    EXPECT_EQ (visibleControls(), automaticControls);
    EXPECT_EQ (recorder.begins ("compressor_static"), 0);

    // Estimation restarts: new estimates reach the record and raise the curve's mark again.
    state().curveChanged = false;
    // One second of processing in automatic mode is enough for a new estimate to mark the curve as
    // changed again.
    processSeconds (1.0);
    EXPECT_TRUE (state().curveChanged);
}

TEST_F (CompressorEditorTest, HostStateLoadSwitchesTheControls)
{
    juce::MemoryBlock chunk;
    // The chunk captures static mode, and the parameter is then set back, so loading the chunk is
    // a real change that the next tick must pick up.
    setParameter ("compressor_static", 1.0f);
    processor.getStateInformation (chunk);
    setParameter ("compressor_static", 0.0f);
    uitest::tick (editor);
    EXPECT_EQ (visibleControls(), automaticControls);

    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    uitest::tick (editor);
    EXPECT_EQ (visibleControls(), staticControls);
}

TEST_F (CompressorEditorTest, KnobAndCaption)
{
    EXPECT_EQ (editor.ratioKnob.captionLabel.getText(), "Ratio");
    EXPECT_EQ (editor.ratioKnob.getTextValueSuffix(), "");
    EXPECT_EQ (editor.ratioKnob.getTooltip(), "Set the compressor ratio for the Dynamics Control.");
    EXPECT_EQ (editor.automaticModeLabel.getText(), "Automatic Mode");
    setParameter ("compressor_static", 1.0f);
    setParameter ("compressor_ratio", 2.5f);
    uitest::pump (50);
    // Static mode is set first so that the knob is the shown control, and the pump lets its
    // attachment deliver the host-side value.
    EXPECT_DOUBLE_EQ (editor.ratioKnob.getValue(), 2.5);
}

TEST_F (CompressorEditorTest, OutlineAndButtonsDimWithTheModule)
{
    // Disabling this parent frame disables the editor as its child, which is the state the second
    // snapshot captures.
    juce::Component frame;
    frame.setSize (236, 273);
    frame.addAndMakeVisible (editor);
    uitest::tick (editor);

    const auto enabled = uitest::snapshot (editor);
    frame.setEnabled (false);
    const auto disabled = uitest::snapshot (editor);
    // The holder's outline, left edge halfway down.
    EXPECT_TRUE (uitest::near (uitest::pixel (enabled, 4, 100), juce::Colour (0xffb4b4b4), 2));
    EXPECT_TRUE (uitest::near (uitest::pixel (disabled, 4, 100), juce::Colour (0xff787878), 2));

    // The freeze icon over the transparent editor: drawn at half opacity with the module off.
    auto brightest = [] (const juce::Image& image, juce::Rectangle<int> box) {
        // Takes the largest alpha in the box, so antialiased icon edges don't matter and only the
        // most opaque pixel counts.
        int best = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                best = std::max (best, (int) uitest::pixel (image, x, y).getAlpha());
        return best;
    };
    // Clipped to the editor's bounds so that the scan never reads outside the snapshot image.
    const auto box = editor.freezeButton.getBounds().getIntersection (editor.getLocalBounds());
    const int on = brightest (enabled, box), off = brightest (disabled, box);
    EXPECT_GT (on, 0xf0);
    // Half opacity means an enabled peak of 0xff should give about 0x7f when off, within 3.
    EXPECT_NEAR (off, on / 2, 3);
}
