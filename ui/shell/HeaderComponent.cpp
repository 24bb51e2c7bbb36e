/*
 * Builds the header strip. The constructor loads the logo and button images from embedded data. It
 * binds the bypass toggle to the "bypass" parameter through a button attachment and wires Reset to
 * the shared state's reset request. resized places every part with EditorLayout::header.
 */
#include "ui/shell/HeaderComponent.h"

#include "ui/shell/EditorLayout.h"

#if QUELMIRA_HAS_RESOURCES
#include "BinaryData.h"
#endif

namespace
{
std::unique_ptr<juce::Drawable> drawable (const void* data, int size)
{
    // Converts the embedded size to size_t; createFromImageData gives null for data it cannot
    // read.
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}
} // namespace

HeaderComponent::HeaderComponent (SharedState* state) : sharedState (state)
{
    addAndMakeVisible (title);
    // The product name, a hair space and a superscript two.
    title.setText (juce::String::fromUTF8 ("Quelmira\xe2\x80\x8a\xc2\xb2"), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::bottomLeft);
    title.setBorderSize (juce::BorderSize<int> (0, 2, 0, 0));

    addAndMakeVisible (logo);
    logoImage = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);
    logo.setImage (logoImage, juce::RectanglePlacement::centred);
    // The header listens to the logo's mouse events, so presses on the logo arrive at mouseDown.
    logo.addMouseListener (this, false);
    // The header ignores clicks on itself but lets its children take them.
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (bypassButton);
    auto& toggle = bypassButton.innerButton;
    toggle.setComponentID ("bypass");
    toggle.buttonLookAndFeel.offDrawable = drawable (BinaryData::bypass_off_svg, BinaryData::bypass_off_svgSize);
    toggle.buttonLookAndFeel.onDrawable = drawable (BinaryData::bypass_on_svg, BinaryData::bypass_on_svgSize);
    bypassButton.captionLabel.setText ("Bypass", juce::dontSendNotification);
    toggle.setTooltip ("Bypass all processing.");
    // The attachment sets the toggle from the parameter and writes presses back to it, keeping a
    // reference to the toggle.
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (*sharedState->parameters,
                                                                                               "bypass", toggle);

    addAndMakeVisible (resetButton);
    {
        auto normal = drawable (BinaryData::reload_grey_svg, BinaryData::reload_grey_svgSize);
        auto over = drawable (BinaryData::reload_kelvarro_svg, BinaryData::reload_kelvarro_svgSize);
        auto down = drawable (BinaryData::reload_white_svg, BinaryData::reload_white_svgSize);
        resetButton.innerButton.setDrawableImages (normal.get(), over.get(), down.get());
    }
    resetButton.captionLabel.setText ("Reset", juce::dontSendNotification);
    resetButton.innerButton.setTooltip (
        "Resets all internal estimation states. Only affects modules in automatic mode.");
    // Reset keeps an inset of 7; the bypass inset is set to 6 in resized on each layout.
    resetButton.innerButton.buttonLookAndFeel.inset = 7.0f;
    // The button is a member, so this lambda cannot outlive the header it captures.
    resetButton.innerButton.onClick = [this] { sharedState->requestReset(); };
}

HeaderComponent::~HeaderComponent()
{
    // Unbind before the toggle goes.
    bypassAttachment.reset();
}

juce::Button& HeaderComponent::getBypassToggle() noexcept
{
    return bypassButton.innerButton;
}
juce::Button& HeaderComponent::getResetButton() noexcept
{
    return resetButton.innerButton;
}

void HeaderComponent::mouseDown (const juce::MouseEvent&)
{
    // Only the logo's presses arrive here. The editor sets the callback before
    // it can be clicked, but a header used on its own must not throw.
    if (onLogoClicked)
        onLogoClicked();
}

void HeaderComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void HeaderComponent::resized()
{
    const auto b = EditorLayout::header (getWidth(), getHeight());
    logo.setBounds (b.logo);
    title.setBounds (b.title);
    // This is set here rather than in the constructor, and again on every layout.
    bypassButton.innerButton.buttonLookAndFeel.inset = 6.0f;
    bypassButton.setBounds (b.bypass);
    resetButton.setBounds (b.reset);
}
