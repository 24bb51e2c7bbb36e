/*
 * Builds the Loudness Boost panel and keeps it in step with the engine through one 80 ms timer.
 * The constructor wires the gain knob to "loudness_gain" and the two mode buttons to
 * selectStaticMode, then shows the current mode once before the timer starts. Each tick re-reads
 * "loudness_static" to swap the controls, then refreshes the gain readout and the loudness
 * history, in that order.
 */
#include "ui/loudness_boost/LimiterEditor.h"

#include "ui/shell/ModeActions.h"

#include "ui/loudness_boost/LimiterEditorLayout.h"
#include "ui/widgets/ModeButtonIcon.h"

LimiterEditor::LimiterEditor (LimiterState* state) : visualizer (state), limiterState (state)
{
    auto& parameters = *limiterState->parameters;
    addAndMakeVisible (visualizer);
    // Cached once, so updateMode reads the atomic directly on every tick instead of looking the
    // parameter up by name.
    staticModeValue = parameters.getRawParameterValue ("loudness_static");

    gainKnob.showCaptionAbove ("Gain");
    gainKnob.setTextValueSuffix ("dB");
    addAndMakeVisible (gainKnob);
    gainKnob.attachToParameter ("loudness_gain", parameters);
    gainKnob.setTooltip ("Set the amount of gain correction to achieve the target loudness.");

    setUpModeControls (*this, freezeButton, automaticButton, automaticModeLabel,
                       { "Freeze current gain estimate and switch to static mode.", "Start automatic gain adaptation.",
                         "Gain is being automatically estimated. "
                         "(Recommended to switch to static mode when ideal gain has been found)" },
                       [this] (bool staticMode) { selectStaticMode (staticMode); });

    // Runs before the timer starts, so the first frame already shows the right controls instead of
    // waiting up to 80 ms.
    updateMode();
    startTimer (refreshIntervalMs);
}

void LimiterEditor::resized()
{
    const auto layout = LimiterEditorLayout::forSize (getWidth(), getHeight());
    visualizer.setBounds (layout.visualizer);
    gainKnob.setBounds (layout.gainKnob);
    automaticModeLabel.setBounds (layout.automaticModeLabel);
    // Both mode buttons share one rectangle; updateMode keeps exactly one of them visible, so they
    // never show on top of each other.
    automaticButton.setBounds (layout.modeButton);
    freezeButton.setBounds (layout.modeButton);
}

void LimiterEditor::timerCallback()
{
    updateMode();
    visualizer.updateGainLabel();
    // Refreshed last. Each call appends one entry, so the graph advances one dot per 80 ms tick.
    visualizer.loudnessHistory.updateHistory();
}

void LimiterEditor::updateMode()
{
    // Only the value matters here, so a relaxed load is enough. For example, 1.0 shows the knob
    // and the Automatic button, while 0.0 or 0.5 shows the label and the Freeze button.
    const bool staticMode = staticModeValue->load (std::memory_order_relaxed) > 0.5f;
    gainKnob.setVisible (staticMode);
    automaticModeLabel.setVisible (! staticMode);
    freezeButton.setVisible (! staticMode);
    automaticButton.setVisible (staticMode);
}

void LimiterEditor::selectStaticMode (bool shouldBeStatic)
{
    // The engine answers synchronously: switching to static copies the gain in
    // effect into "loudness_gain". The new mode shows at the next tick. A mode
    // switch is a single host-notified change, framed by no gesture, as for the
    // other two modules.
    if (shouldBeStatic)
        ModeActions::freeze (*limiterState);
    else
        ModeActions::startAutomatic (*limiterState);
}
