/*
 * Builds the About dialog. AboutSection lays out the version text, the notice and two links.
 * AboutWindow wraps that section as a frameless dialog that is not put on the desktop and that
 * deletes itself. OverlayComponent deletes the window through the editor's SafePointer when its
 * veil is pressed. Each way of ending the window deletes it outright, so anything that keeps it
 * must hold a SafePointer.
 */
#include "ui/shell/AboutWindow.h"

namespace
{
// The maker's addresses; the build's company settings name the same ones.
constexpr const char* supportAddress = "support@example.com";
constexpr const char* webAddress = "www.example.com/kelvarro";
constexpr const char* webUrl = "https://www.example.com/kelvarro";

juce::String noticeText()
{
    return juce::String::fromUTF8 ("\xc2\xa9 2026 kelvarro\n"
                                   "All rights reserved.\n"
                                   "\n"
                                   "VST PlugIn Technology by Steinberg Media Technologies");
}
} // namespace

// The version is appended straight after the subject prefix, with no space and no escaping.
juce::URL AboutSection::supportMailUrl (const juce::String& versionText)
{
    // juce::URL splits "?subject=..." into its parameter list.
    return juce::URL (juce::String ("mailto:") + supportAddress + "?subject=" + "Quelmira Version:" + versionText);
}

AboutSection::AboutSection (const juce::String& versionText)
    : mailLink (supportAddress, supportMailUrl (versionText)),
      webLink (webAddress, juce::URL (webUrl))
{
    addAndMakeVisible (versionLabel);
    addAndMakeVisible (mailLink);
    addAndMakeVisible (noticeLabel);
    addAndMakeVisible (webLink);

    const juce::Font font (static_cast<float> (fontHeight), juce::Font::plain);
    versionLabel.setFont (font);
    mailLink.setFont (font, false, juce::Justification::left);
    noticeLabel.setFont (font);
    webLink.setFont (font, false, juce::Justification::left);

    versionLabel.setText ("Kelvarro Quelmira\nVersion: " + versionText, juce::dontSendNotification);
    noticeLabel.setText (noticeText(), juce::dontSendNotification);
}

void AboutSection::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void AboutSection::resized()
{
    const auto w = getWidth();
    // The rows are lineHeight 12 below a 10 px margin. The version takes rows 0-1 and the notice
    // runs five rows from row 3 (y 46). The links sit on rows 9 and 10 (y 118 and 130), indented 5
    // px more than the labels, and everything fits in 160 px.
    versionLabel.setBounds (10, topMargin, w - 20, 2 * lineHeight);
    noticeLabel.setBounds (10, 3 * lineHeight + topMargin, w - 20, 5 * lineHeight);
    mailLink.setBounds (15, 9 * lineHeight + topMargin, w - 20, lineHeight);
    webLink.setBounds (15, 10 * lineHeight + topMargin, w - 20, lineHeight);
}

// The arguments give a dark background, let Escape trigger the close button, keep the window off
// the desktop and use scale 1.
AboutWindow::AboutWindow (const juce::String& title, const juce::String& versionText)
    : juce::DialogWindow (title, juce::Colour (0xff141414), true, false, 1.0f)
{
    setSize (width, height);
    setResizable (false, false);

    auto section = std::make_unique<AboutSection> (versionText);
    section->setSize (width, height);
    // The window owns the section and resizes itself to fit it.
    setContentOwned (section.release(), true);

    setTitleBarHeight (0);
    setVisible (true);
}

void AboutWindow::closeButtonPressed()
{
    // Nothing may touch the window after this line; every SafePointer to it reads null from here
    // on.
    delete this;
}

bool AboutWindow::escapeKeyPressed()
{
    delete this;
    return true;
}

void AboutWindow::focusLost (FocusChangeType)
{
    // Clicking back into the editor's own window dismisses the window; losing
    // the focus to another application or window leaves it open.
    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow())
        if (active->getName() == closingWindowName)
            delete this;
}

OverlayComponent::OverlayComponent (juce::Component::SafePointer<AboutWindow>& window) : aboutWindow (window) {}

void OverlayComponent::mouseDown (const juce::MouseEvent&)
{
    // This is null when the window has already deleted itself, and then the veil just hides.
    if (auto* window = aboutWindow.getComponent())
        delete window;
    setVisible (false);
}

void OverlayComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (veilColour));
}
