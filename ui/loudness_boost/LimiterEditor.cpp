#include "ui/loudness_boost/LimiterEditor.h"

#include "ui/shell/ModeActions.h"

#include "ui/loudness_boost/LimiterEditorLayout.h"
#include "ui/widgets/ModeButtonIcon.h"

namespace
{
const juce::Colour captionColour { 0xffcccccc };
} // namespace

LimiterEditor::LimiterEditor (LimiterState* state) : visualizer (state), limiterState (state)
{
    auto& parameters = *limiterState->parameters;
    addAndMakeVisible (visualizer);
    staticModeValue = parameters.getRawParameterValue ("loudness_static");

    gainKnob.captionLabel.setText ("Gain", juce::dontSendNotification);
    gainKnob.captionLabel.attachToComponent (&gainKnob, false);
    gainKnob.setLabelFonts();
    gainKnob.captionLabel.setColour (juce::Label::textColourId, captionColour);
    gainKnob.setTextValueSuffix ("dB");
    addAndMakeVisible (gainKnob);
    gainKnob.attachToParameter ("loudness_gain", parameters);
    gainKnob.setTooltip ("Set the amount of gain correction to achieve the target loudness.");

    addAndMakeVisible (freezeButton);
    setModeButtonIcon (freezeButton, "static_mode_svg");
    freezeButton.setTooltip ("Freeze current gain estimate and switch to static mode.");
    freezeButton.buttonLookAndFeel.inset = 7.0f;
    freezeButton.onClick = [this] { selectStaticMode (true); };

    addAndMakeVisible (automaticButton);
    setModeButtonIcon (automaticButton, "automatic_mode_svg");
    automaticButton.setTooltip ("Start automatic gain adaptation.");
    automaticButton.buttonLookAndFeel.inset = 9.0f;
    automaticButton.onClick = [this] { selectStaticMode (false); };

    addAndMakeVisible (automaticModeLabel);
    automaticModeLabel.setText ("Automatic Mode", juce::dontSendNotification);
    automaticModeLabel.setColour (juce::Label::textColourId, captionColour);
    automaticModeLabel.setJustificationType (juce::Justification::centred);
    automaticModeLabel.setTooltip ("Gain is being automatically estimated. "
                                   "(Recommended to switch to static mode when ideal gain has been found)");

    updateMode();
    startTimer (refreshIntervalMs);
}

void LimiterEditor::resized()
{
    const auto layout = LimiterEditorLayout::forSize (getWidth(), getHeight());
    visualizer.setBounds (layout.visualizer);
    gainKnob.setBounds (layout.gainKnob);
    automaticModeLabel.setBounds (layout.automaticModeLabel);
    automaticButton.setBounds (layout.modeButton);
    freezeButton.setBounds (layout.modeButton);
}

void LimiterEditor::timerCallback()
{
    updateMode();
    visualizer.updateGainLabel();
    visualizer.loudnessHistory.updateHistory();
}

void LimiterEditor::updateMode()
{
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
