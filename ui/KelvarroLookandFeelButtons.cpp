/*
 * Draws text-button backgrounds, toggle buttons and their tick boxes. drawToggleButton places a
 * fixed-size box through drawTickBox and then writes the label to its right.
 * changeToggleButtonWidthToFitText sizes a toggle button from a font whose size comes from the
 * button's height (at most 15), not from the 12-high font the label is drawn in.
 */
#include "ui/KelvarroLookandFeel.h"

// Text buttons, toggle buttons and tick boxes of the default look-and-feel. The editor's own
// buttons carry look-and-feels of their own; these serve plain framework buttons (alert-window
// buttons among them).

void KelvarroLookandFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                const juce::Colour& backgroundColour,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 6.0f;
    // Insetting by half a pixel keeps the centred 1-px outline stroke wholly inside the component
    // instead of half clipped at its edges.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    // Focus on the button or any child of it (the true argument) raises saturation by a factor of
    // 1.3; otherwise it falls to 0.9. A disabled button's fill keeps half its alpha.
    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                          .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Down takes precedence over hover: a pressed button contrasts by 0.2, a hovered one only by
    // 0.05.
    if (shouldDrawButtonAsDown)
        baseColour = baseColour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        baseColour = baseColour.contrasting (0.05f);

    const bool flatLeft = button.isConnectedOnLeft();
    const bool flatRight = button.isConnectedOnRight();
    const bool flatTop = button.isConnectedOnTop();
    const bool flatBottom = button.isConnectedOnBottom();

    // Only the fill follows focus, enablement and the mouse; the outline stays at full strength.
    const auto outline = button.findColour (juce::ComboBox::outlineColourId);

    // A connected side loses both of its corners so neighbouring buttons meet flush. For flatLeft,
    // the top-left and bottom-left curve flags become false and only the right corners stay round.
    if (flatLeft || flatRight || flatTop || flatBottom)
    {
        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize,
                                  ! (flatLeft || flatTop), ! (flatRight || flatTop),
                                  ! (flatLeft || flatBottom), ! (flatRight || flatBottom));
        g.setColour (baseColour);
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.setColour (baseColour);
        g.fillRoundedRectangle (bounds, cornerSize);
        g.setColour (outline);
        g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
    }
}

void KelvarroLookandFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A fixed 12 x 12 box and 12-high text, whatever the button's height.
    constexpr float boxSize = 12.0f;
    // The box sits 4 px from the left and is centred vertically: a 20-high button puts it at y =
    // (20 - 12) * 0.5 = 4.
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - boxSize) * 0.5f, boxSize, boxSize,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted,
                 shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (12.0f);

    // setOpacity after setColour halves the text colour's alpha for a disabled button.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // Trimming 22 px on the left clears the box (4 + 12) plus a 6 px gap. The text may wrap onto
    // up to 10 lines.
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (22).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void KelvarroLookandFeel::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    // For a 20-high button the size is capped at 15, giving a tick width of 16.5, rounded to 17.
    // The width becomes text width + 17 + 14.
    const float fontSize = juce::jmin (15.0f, (float) button.getHeight());
    const float tickWidth = fontSize * 1.1f;
    const juce::Font font (fontSize);
    button.setSize (font.getStringWidth (button.getButtonText()) + juce::roundToInt (tickWidth) + 14,
                    button.getHeight());
}

// The enabled, highlight and down flags are ignored. The outline always uses tickDisabledColourId.
void KelvarroLookandFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                       float h, bool ticked, bool, bool, bool)
{
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle (x, y, w, h, 3.0f, 1.0f);

    if (ticked)
    {
        g.setColour (juce::Colour (0xff00ffff));
        // The ellipse is inset 2 px on every side. jmax stops its size going negative in boxes
        // smaller than 4 px.
        g.fillEllipse (x + 2.0f, y + 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));
    }
}
