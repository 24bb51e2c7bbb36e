/*
 * Loads an embedded vector icon by resource name, parses it three times and recolours the black of
 * each copy, giving a button its normal, hover and pressed images. setUpModeControls adds a
 * module's Freeze and Automatic buttons and its "Automatic Mode" caption to a parent. It gives
 * each button its icon, tooltip and click action, and both actions call the same mode selector.
 */
#include "ui/widgets/ModeButtonIcon.h"

#if QUELMIRA_HAS_RESOURCES
#include "BinaryData.h"
#endif

void setModeButtonIcon (juce::RescaleImageButton& button, const char* resourceName)
{
    // Without the resource build flag, data stays null and the function returns with the button
    // untouched.
    int size = 0;
    const char* data = nullptr;
#if QUELMIRA_HAS_RESOURCES
    data = BinaryData::getNamedResource (resourceName, size);
#endif
    if (data == nullptr || size <= 0)
        return;

    // The colours are in the order that setDrawableImages takes its images: normal grey, cyan for
    // mouse over, white for pressed.
    const juce::uint32 looks[] = { 0xffb4b4b4, 0xff00ffff, 0xffffffff };
    std::unique_ptr<juce::Drawable> images[3];
    for (int i = 0; i < 3; ++i)
    {
        // Each look needs a Drawable of its own, because replaceColour changes the Drawable it is
        // called on.
        images[i] = juce::Drawable::createFromImageData (data, (size_t) size);
        // If any parse fails, no images are set at all, so the button keeps whatever images it
        // had.
        if (images[i] == nullptr)
            return;
        images[i]->replaceColour (juce::Colours::black, juce::Colour (looks[i]));
    }
    button.setDrawableImages (images[0].get(), images[1].get(), images[2].get());
}

void setUpModeControls (juce::Component& parent, juce::RescaleImageButton& freezeButton,
                        juce::RescaleImageButton& automaticButton, juce::Label& automaticModeLabel,
                        const ModeControlTexts& texts, std::function<void (bool staticMode)> selectStaticMode)
{
    parent.addAndMakeVisible (freezeButton);
    setModeButtonIcon (freezeButton, "static_mode_svg");
    freezeButton.setTooltip (texts.freezeTooltip);
    freezeButton.buttonLookAndFeel.inset = 7.0f;
    // The selector is captured by value, so each button's callback holds its own copy. Freeze
    // passes true (static mode) and Automatic passes false.
    freezeButton.onClick = [selectStaticMode] { selectStaticMode (true); };

    parent.addAndMakeVisible (automaticButton);
    setModeButtonIcon (automaticButton, "automatic_mode_svg");
    automaticButton.setTooltip (texts.automaticTooltip);
    // The Automatic icon gets a wider inset (9 against Freeze's 7), so it draws smaller inside a
    // button of the same size.
    automaticButton.buttonLookAndFeel.inset = 9.0f;
    automaticButton.onClick = [selectStaticMode] { selectStaticMode (false); };

    parent.addAndMakeVisible (automaticModeLabel);
    // The caption text is fixed here, and only its tooltip comes from the caller's texts.
    automaticModeLabel.setText ("Automatic Mode", juce::dontSendNotification);
    automaticModeLabel.setColour (juce::Label::textColourId, juce::Colour (0xffcccccc));
    automaticModeLabel.setJustificationType (juce::Justification::centred);
    automaticModeLabel.setTooltip (texts.captionTooltip);
}
