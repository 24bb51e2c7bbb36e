#include "ui/loudness_boost/LimiterEditor.h"

#include "ui/shell/ModeActions.h"

#include "ui/loudness_boost/LimiterEditorLayout.h"

#if QUELMIRA_HAS_RESOURCES
#include "BinaryData.h"
#endif

namespace
{
const juce::Colour captionColour { 0xffcccccc };

/** Normal, mouse-over and pressed colourings of a black icon. */
void setIconImages (juce::RescaleImageButton& button, const char* resourceName)
{
    int size = 0;
    const char* data = nullptr;
#if QUELMIRA_HAS_RESOURCES
    data = BinaryData::getNamedResource (resourceName, size);
#endif
    if (data == nullptr)
        return; // a build without the icon shows an empty button rather than failing

    auto colouredIcon = [&] (juce::Colour colour) {
        auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
        if (drawable != nullptr)
            drawable->replaceColour (juce::Colours::black, colour);
        return drawable;
    };
    const auto normal = colouredIcon (juce::Colour (0xffb4b4b4));
    const auto over = colouredIcon (juce::Colour (0xff00ffff));
    const auto down = colouredIcon (juce::Colour (0xffffffff));
    if (normal != nullptr && over != nullptr && down != nullptr)
        button.setDrawableImages (normal.get(), over.get(), down.get());
}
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
    setIconImages (freezeButton, "static_mode_svg");
    freezeButton.setTooltip ("Freeze current gain estimate and switch to static mode.");
    freezeButton.buttonLookAndFeel.inset = 7.0f;
    freezeButton.onClick = [this] { selectStaticMode (true); };

    addAndMakeVisible (automaticButton);
    setIconImages (automaticButton, "automatic_mode_svg");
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
