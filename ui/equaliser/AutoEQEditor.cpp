/*
 * Builds the Spectral Correction panel and keeps it in step with the eq_static parameter. The
 * constructor wires the make-up knob to its parameter and the shared mode controls to
 * setStaticMode. It then shows the current mode and starts an 80 ms timer. Buttons only request a
 * change through ModeActions; each tick reads the parameter back, switches the widgets, updates
 * the curve and, when the engine flagged new bands, re-places the handles.
 */
#include "ui/equaliser/AutoEQEditor.h"

#include "ui/shell/ModeActions.h"
#include "ui/widgets/ModeButtonIcon.h"

namespace
{
constexpr int tickMilliseconds = 80;
} // namespace

AutoEQEditor::AutoEQEditor (AutoEQState& state) : visualizer (state), eqState (state)
{
    addAndMakeVisible (visualizer);

    // The raw pointer is null if the tree has no such ID, and updateMode then treats the mode as
    // automatic.
    staticModeValue = eqState.parameters->getRawParameterValue ("eq_static");

    makeUpKnob.showCaptionAbove ("Make-Up");
    makeUpKnob.setTextValueSuffix ("dB");
    addAndMakeVisible (makeUpKnob);
    makeUpKnob.attachToParameter ("eq_makeup", *eqState.parameters);
    makeUpKnob.setTooltip ("Set the amount of Make-Up gain to compensate Spectral Correction.");

    setUpModeControls (*this, freezeButton, automaticButton, automaticModeLabel,
                       { "Freeze current Spectral Correction estimate and switch to static mode.",
                         "Start automatic adaptation of Spectral Correction.", "EQ is being automatically estimated." },
                       [this] (bool staticMode) { setStaticMode (staticMode); });

    // This runs before the first tick, so the widgets match the parameter from the first frame.
    updateMode();
    startTimer (tickMilliseconds);
}

AutoEQEditor::~AutoEQEditor()
{
    stopTimer();
}

void AutoEQEditor::setStaticMode (bool shouldBeStatic)
{
    // The engine copies its estimates into the band and make-up parameters when
    // static mode is switched on. The widgets follow at the next tick, like any
    // other change of the mode.
    if (shouldBeStatic)
        ModeActions::freeze (eqState);
    else
        ModeActions::startAutomatic (eqState);
}

void AutoEQEditor::updateMode()
{
    const bool isStatic =
        staticModeValue != nullptr && isStaticMode (staticModeValue->load (std::memory_order_relaxed));

    // The curve uses this flag to ignore display resets while the bands are hand-edited.
    visualizer.gainCurve.staticMode = isStatic;
    visualizer.bandControls.setVisible (isStatic);
    makeUpKnob.setVisible (isStatic);
    automaticModeLabel.setVisible (! isStatic);
    freezeButton.setVisible (! isStatic);
    automaticButton.setVisible (isStatic);
}

void AutoEQEditor::timerCallback()
{
    updateMode();
    visualizer.gainCurve.updateFromProcessor();

    // The flag is cleared only while the handles show, so a change made during automatic mode is
    // still pending when static mode makes them visible.
    if (eqState.bandsChanged.load() && visualizer.bandControls.isVisible())
    {
        eqState.bandsChanged = false;
        visualizer.bandControls.placeHandles();
    }
}

void AutoEQEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // The display takes the top strip, at most 200 px, with a 4 px margin, and the mode controls
    // fill the area below it.
    const int strip = juce::jmin (h, 200);
    visualizer.setBounds (4, 4, juce::jmax (w - 8, 0), juce::jmax (strip - 8, 0));

    // For example, h = 300 gives strip 200, yA = 200 + 2 + 25 = 227 and hA = 73, so the 60 px knob
    // starts at y 233.
    const int yA = strip + juce::jmin (h - strip, 2) + 25;
    const int hA = juce::jmax (h - yA, 0);

    makeUpKnob.setBounds ((int) ((w - 60) * 0.5), (int) (yA + (hA - 60) * 0.5), 60, 60);

    const int dx = (w - 70) / 2;
    automaticModeLabel.setBounds (dx, yA, juce::jmax (w - 2 * dx, 0), juce::jmax (hA - 10, 0));

    const int bw = juce::jmin (w, 80);
    const int bh = juce::jmax (hA - 10, 0);
    // Both buttons share one 40 px square near the right edge because only one is visible at a
    // time; w = 300 puts it at x 228.
    const juce::Rectangle<int> buttonArea ((int) (w - bw + (bw - 40) * 0.5) - 12, (int) (yA + (bh - 40) * 0.5), 40, 40);
    automaticButton.setBounds (buttonArea);
    freezeButton.setBounds (buttonArea);
}
