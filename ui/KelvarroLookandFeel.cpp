#include "ui/KelvarroLookandFeel.h"

#include "ui/EmbeddedTypefaces.h"

#include <BinaryData.h>

KelvarroLookandFeel::KelvarroLookandFeel()
{
    // The first look-and-feel of the process also makes the module-wide typefaces, which then
    // stay until the module unloads.
    embeddedTypefaces();

    robotoRegularTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::RobotoRegular_ttf,
                                                                     (size_t) BinaryData::RobotoRegular_ttfSize);

    // Matches on the typeface name alone: bold and italic requests for the default sans-serif
    // face render this regular face too. Also empties the framework's typeface cache.
    setDefaultSansSerifTypeface (robotoRegularTypeface);

    using namespace juce;
    setColour (AlertWindow::backgroundColourId, Colour (0xff000000));
    setColour (ProgressBar::backgroundColourId, Colour (0xff464646));
    setColour (ProgressBar::foregroundColourId, Colour (0xff00ffff));
    setColour (Slider::thumbColourId, Colour (0xff00ffff));
    setColour (TextButton::buttonColourId, Colour (0xff000000));
    setColour (TextEditor::backgroundColourId, Colour (0xff000000));
    setColour (TextEditor::outlineColourId, Colour (0xffffffff));
    setColour (ComboBox::outlineColourId, Colour (0xff00ffff));
    setColour (HyperlinkButton::textColourId, Colour (0xff00c8e6));
    setColour (ListBox::backgroundColourId, Colour (0xff000000));
    setColour (PopupMenu::backgroundColourId, Colour (0xff000000));
    setColour (PopupMenu::highlightedBackgroundColourId, Colour (0xff141414));
    setColour (PopupMenu::textColourId, Colour (0xffffffff));
    setColour (TableHeaderComponent::textColourId, Colour (0xffffffff));
    setColour (TableHeaderComponent::backgroundColourId, Colour (0xff000000));
    setColour (TableHeaderComponent::outlineColourId, Colour (0x00000000));
    setColour (TableHeaderComponent::highlightColourId, Colour (0xff646464));
    setColour (ScrollBar::thumbColourId, Colour (0xffcccccc));
    setColour (ScrollBar::backgroundColourId, Colour (0xff3b3b3b));
    setColour (TooltipWindow::textColourId, Colour (0xff00ffff));
}

KelvarroLookandFeel::~KelvarroLookandFeel()
{
    robotoRegularTypeface = nullptr;
}

juce::Font KelvarroLookandFeel::smallFont()
{
    return juce::Font (12.0f, juce::Font::plain);
}

juce::Font KelvarroLookandFeel::getTextButtonFont (juce::TextButton&, int)
{
    return smallFont();
}

juce::Font KelvarroLookandFeel::getComboBoxFont (juce::ComboBox&)
{
    return smallFont();
}

juce::Font KelvarroLookandFeel::getPopupMenuFont()
{
    return smallFont();
}

//==============================================================================
void KelvarroLookandFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    // Fixed colours, not the outline colour IDs; editors inside alert windows are outlined too.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (juce::Colour (focused ? 0xfffafafa : 0xff969696));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1),
                            8.0f, focused ? 2.0f : 1.0f);
}

//==============================================================================
void KelvarroLookandFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                        int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // A box with the default look shows its cyan text along its bottom edge; a thin underline
    // in the outline colour and a small arrow in the button strip tell the user it opens a list.
    juce::ignoreUnused (isButtonDown);
    const auto outline = box.findColour (juce::ComboBox::outlineColourId);
    g.setColour (outline.withMultipliedAlpha (box.isEnabled() ? 0.6f : 0.3f));
    g.fillRect (0, height - 1, width, 1);

    if (buttonW >= 5 && buttonH >= 5)
    {
        const auto arrowArea = juce::Rectangle<int> (buttonX, buttonY, buttonW, buttonH).toFloat();
        const float size = juce::jmin (6.0f, arrowArea.getWidth() - 2.0f);
        const float cx = arrowArea.getCentreX();
        const float cy = arrowArea.getBottom() - 6.0f;
        juce::Path arrow;
        arrow.addTriangle (cx - size * 0.5f, cy - size * 0.25f, cx + size * 0.5f, cy - size * 0.25f,
                           cx, cy + size * 0.25f);
        g.setColour (outline.withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.5f));
        g.fillPath (arrow);
    }
}

void KelvarroLookandFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A 12-pixel strip along the bottom; its lowest row falls one pixel below the box.
    label.setBounds (1, box.getHeight() - 11, box.getWidth() - 12, 12);
    label.setJustificationType (juce::Justification::bottomLeft);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff00ffff));
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
juce::AlertWindow* KelvarroLookandFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                           const juce::String& button1, const juce::String& button2,
                                                           const juce::String& button3,
                                                           juce::MessageBoxIconType iconType, int numButtons,
                                                           juce::Component* associatedComponent)
{
    auto* window = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                            numButtons, associatedComponent);

    // 20 pixels taller around the same centre, buttons kept at their distance from the bottom.
    const auto bounds = window->getBounds();
    window->setBounds (bounds.getX(), bounds.getY() - 10, bounds.getWidth(), bounds.getHeight() + 20);

    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setTopLeftPosition (button->getX(), button->getY() + 10);

    return window;
}

juce::Font KelvarroLookandFeel::getAlertWindowTitleFont()
{
    return juce::Font (17.0f, juce::Font::bold);
}

juce::Font KelvarroLookandFeel::getAlertWindowMessageFont()
{
    return juce::Font (14.0f, juce::Font::plain);
}

juce::Font KelvarroLookandFeel::getAlertWindowFont()
{
    return juce::Font (16.0f, juce::Font::plain);
}
