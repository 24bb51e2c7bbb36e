#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About window's content: maker, product and version, the legal notice,
    and links to the support address and the web site, in a thin white frame. */
class AboutSection : public juce::Component
{
public:
    explicit AboutSection (const juce::String& versionText);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The support address's mail link with the version in its subject. */
    static juce::URL supportMailUrl (const juce::String& versionText);

private:
    juce::Label versionLabel;
    juce::HyperlinkButton mailLink;
    juce::Label noticeLabel;
    juce::HyperlinkButton webLink;
    int fontHeight = 12;
    int lineHeight = 12;
    int topMargin = 10;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutSection)
};

/** A small borderless dialog that the editor shows as one of its own children
    (never on the desktop, never modal). Nothing owns it: it deletes itself on
    Escape, on its close action and when the editor's window takes the focus
    from it; otherwise the overlay, the logo or the editor deletes it, always
    through a SafePointer that empties itself. Message thread only. */
class AboutWindow : public juce::DialogWindow
{
public:
    static constexpr int width = 200;
    static constexpr int height = 160;

    /** Name of the top-level window whose activation closes the About window. */
    static constexpr const char* closingWindowName = "Quelmira2";

    AboutWindow (const juce::String& title, const juce::String& versionText);

    void closeButtonPressed() override;
    bool escapeKeyPressed() override;
    void focusLost (FocusChangeType) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};

/** The grey veil over the whole editor while the About window is open. It
    catches every press outside the window: the press closes the window and
    the veil. It refers to the editor's pointer to the window, owns nothing. */
class OverlayComponent : public juce::Component
{
public:
    static constexpr juce::uint32 veilColour = 0x99828282;

    explicit OverlayComponent (juce::Component::SafePointer<AboutWindow>& aboutWindow);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::Component::SafePointer<AboutWindow>& aboutWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayComponent)
};
