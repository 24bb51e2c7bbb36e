/*
 * Tests the automatic equaliser editor on a real processor after four seconds of processing. The
 * editor shows one of two widget sets depending on eq_static and swaps them only when its timer
 * callback runs, which the tests call directly through uitest::tick. The freeze button copies the
 * band and make-up estimates into the parameters and sets eq_static; the automatic button clears
 * it. A host state load or host change flips the widgets the same way at the next tick.
 */
#include "ui/equaliser/AutoEQEditor.h"

#include "tests/ui/support/UiTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** The real processor after a few seconds of speech, so that the automatic
    equaliser holds estimates of its own, and the editor on its record at the
    size the module frame gives it. */
class SpectralCorrectionEditor : public uitest::ProcessorFixture
{
protected:
    // The order matters: the editor is built after processing, over a record that already holds
    // estimates.
    void SetUp() override
    {
        uitest::ProcessorFixture::SetUp();
        processSeconds (4.0);
        editor = std::make_unique<AutoEQEditor> (eq());
        editor->setSize (236, 273);
    }

    AutoEQState& eq() { return shared().autoEQState; }

    /** The widgets each mode shows, and nothing of the other. */
    void expectMode (bool isStatic, const char* where)
    {
        EXPECT_EQ (editor->visualizer.bandControls.isVisible(), isStatic) << where;
        EXPECT_EQ (editor->makeUpKnob.isVisible(), isStatic) << where;
        EXPECT_EQ (editor->automaticButton.isVisible(), isStatic) << where;
        EXPECT_EQ (editor->freezeButton.isVisible(), ! isStatic) << where;
        EXPECT_EQ (editor->automaticModeLabel.isVisible(), ! isStatic) << where;
        EXPECT_EQ (editor->visualizer.gainCurve.staticMode, isStatic) << where;
    }

    std::unique_ptr<AutoEQEditor> editor;
};
} // namespace

TEST (SpectralCorrectionMode, StaticFromHalfUpAsInTheEngine)
{
    // The threshold is 0.5, so 0.49 reads as automatic and 0.5 as static. NaN compares false
    // against any threshold and is expected to read as automatic.
    EXPECT_FALSE (AutoEQEditor::isStaticMode (0.0f));
    EXPECT_FALSE (AutoEQEditor::isStaticMode (0.49f));
    EXPECT_TRUE (AutoEQEditor::isStaticMode (0.5f));
    EXPECT_TRUE (AutoEQEditor::isStaticMode (1.0f));
    EXPECT_FALSE (AutoEQEditor::isStaticMode (std::numeric_limits<float>::quiet_NaN()));
}

TEST_F (SpectralCorrectionEditor, LaysOutTheModuleContentAndStartsInTheParametersMode)
{
    expectMode (false, "after construction");
    EXPECT_EQ (editor->visualizer.getBounds(), juce::Rectangle<int> (4, 4, 228, 192));
    EXPECT_EQ (editor->visualizer.gainCurve.getBounds(), juce::Rectangle<int> (0, 0, 228, 192));
    // The 60 px knob is centred at (236 - 60) / 2 = 88, and both mode buttons share one 40 px box.
    EXPECT_EQ (editor->makeUpKnob.getBounds(), juce::Rectangle<int> (88, 220, 60, 60));
    EXPECT_EQ (editor->automaticModeLabel.getBounds(), juce::Rectangle<int> (83, 227, 70, 36));
    EXPECT_EQ (editor->freezeButton.getBounds(), juce::Rectangle<int> (164, 225, 40, 40));
    EXPECT_EQ (editor->automaticButton.getBounds(), juce::Rectangle<int> (164, 225, 40, 40));
    // The editor runs its own 80 ms timer, but the tests tick it directly so that results don't
    // depend on timing.
    EXPECT_EQ (editor->getTimerInterval(), 80);
    EXPECT_EQ (editor->automaticModeLabel.getText(), "Automatic Mode");
    EXPECT_EQ (editor->makeUpKnob.captionLabel.getText(), "Make-Up");

    // A second editor built while eq_static is 1 shows the static widgets from the start, without
    // waiting for a tick.
    setParameter ("eq_static", 1.0f);
    AutoEQEditor staticEditor (eq());
    EXPECT_TRUE (staticEditor.automaticButton.isVisible());
    EXPECT_FALSE (staticEditor.freezeButton.isVisible());
    EXPECT_TRUE (staticEditor.makeUpKnob.isVisible());
    EXPECT_FALSE (staticEditor.automaticModeLabel.isVisible());
}

TEST_F (SpectralCorrectionEditor, FreezeCopiesTheEstimatesAndTheControlsFollowAtTheNextTick)
{
    // Copied before the click so that the comparison uses the estimates that freezing saw.
    std::array<EQBand, 4> estimates;
    for (size_t b = 0; b < 4; ++b)
        estimates[b] = eq().bands[b];
    const float makeUpEstimate = processor.autoEQProcessor.parametricEQ.getMakeUpGainDecibels();
    uitest::GestureRecorder recorder (processor);

    // Calls onClick directly, and the parameter changes at once.
    editor->freezeButton.onClick();

    EXPECT_EQ (parameterValue ("eq_static"), 1.0f);
    EXPECT_EQ (recorder.begins ("eq_static"), 0);
    expectMode (false, "before the tick"); // the widgets follow the parameter, not the click
    // Only bands 1 to 3 are checked; index 0 of the copied estimates is not compared.
    for (int b = 1; b <= 3; ++b)
    {
        const auto prefix = "eq_band" + juce::String (b);
        const auto& estimate = estimates[(size_t) b];
        auto* frequency = parameters().getParameter (prefix + "_freq");
        // A round trip through the normalised range gives the frequency as the parameter can store
        // it, so exact equality holds.
        EXPECT_EQ (parameterValue (prefix + "_freq"), frequency->convertFrom0to1 (frequency->convertTo0to1 (estimate.frequency))) << b;
        // Gains are linear in the record and in dB in the parameter: a gain of 2 becomes 20 ×
        // log10 2 ≈ 6.02 dB.
        EXPECT_NEAR (parameterValue (prefix + "_gain"), 20.0f * std::log10 (estimate.gain.load()), 0.006f) << b;
        EXPECT_NEAR (parameterValue (prefix + "_quality"), estimate.quality.load(), 0.006f) << b;
    }
    EXPECT_NEAR (parameterValue ("eq_makeup"), makeUpEstimate, 0.006f);
    EXPECT_TRUE (eq().bandsChanged.load());

    // The tick switches to static mode and consumes bandsChanged by placing the handles.
    uitest::tick (*editor);
    expectMode (true, "after the tick");
    EXPECT_FALSE (eq().bandsChanged.load());
    const auto& layer = editor->visualizer.bandControls;
    for (int b = 1; b <= 3; ++b)
    {
        const auto prefix = "eq_band" + juce::String (b);
        const float x = layer.frequencyToX (parameterValue (prefix + "_freq"));
        // Converts the dB parameter back to linear, then through the same mapping the handles use;
        // the centres are compared as truncated ints.
        const float y = layer.gainToY (std::pow (10.0f, parameterValue (prefix + "_gain") / 20.0f), eq().displayMinDb, eq().displayMaxDb, 0.0f);
        EXPECT_EQ (layer.getHandle (b)->getBounds().getCentre(), juce::Point<int> ((int) x, (int) y)) << b;
    }

    uitest::pump (50); // the knob's attachment takes host-side changes asynchronously
    EXPECT_NEAR (editor->makeUpKnob.getValue(), parameterValue ("eq_makeup"), 1.0e-6);

    editor->automaticButton.onClick();
    EXPECT_EQ (parameterValue ("eq_static"), 0.0f);
    uitest::tick (*editor);
    expectMode (false, "after Automatic");
}

TEST_F (SpectralCorrectionEditor, AHostStateLoadOrHostChangeFlipsTheControlsWithoutAClick)
{
    setParameter ("eq_static", 1.0f);
    juce::MemoryBlock staticState;
    processor.getStateInformation (staticState);
    setParameter ("eq_static", 0.0f);
    uitest::tick (*editor);
    expectMode (false, "automatic");

    // Loading the saved chunk sets eq_static back to 1 without any click, and only the tick moves
    // the widgets.
    processor.setStateInformation (staticState.getData(), (int) staticState.getSize());
    uitest::tick (*editor);
    expectMode (true, "after the state load");

    // A plain parameter change, as from the host, flips the widgets back in the same way.
    setParameter ("eq_static", 0.0f);
    uitest::tick (*editor);
    expectMode (false, "after a host change");
}

TEST_F (SpectralCorrectionEditor, NewEstimatesInAutomaticModeWaitForStaticModeToPlaceTheHandles)
{
    uitest::tick (*editor);
    // In automatic mode the tick leaves the mark set, so the handles are placed when static mode
    // shows them.
    eq().bandsChanged = true;
    uitest::tick (*editor);
    EXPECT_TRUE (eq().bandsChanged.load()) << "handles are hidden in automatic mode";

    setParameter ("eq_static", 1.0f);
    uitest::tick (*editor);
    // Once static mode is on, the next tick consumes the mark.
    EXPECT_FALSE (eq().bandsChanged.load());
}

TEST_F (SpectralCorrectionEditor, PicturesOfBothModes)
{
    // The module frame draws the panel background; a plain dark one stands in here.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1b1d20)); }
    } backdrop;
    // Uses the same size as the fixture's editor, so the editor fills the backdrop.
    backdrop.setSize (236, 273);
    backdrop.addAndMakeVisible (*editor);

    uitest::tick (*editor);
    uitest::saveScreenshot (backdrop, "spectral_correction_automatic");

    editor->freezeButton.onClick();
    uitest::tick (*editor);
    uitest::pump (50);
    uitest::saveScreenshot (backdrop, "spectral_correction_static");

    // Disabling the backdrop disables the editor inside it for the third picture.
    backdrop.setEnabled (false);
    uitest::saveScreenshot (backdrop, "spectral_correction_disabled");
    // The editor belongs to the fixture and outlives this local backdrop, so it is detached before
    // the backdrop goes out of scope.
    backdrop.removeChildComponent (editor.get());
}
