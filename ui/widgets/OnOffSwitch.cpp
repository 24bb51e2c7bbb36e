/*
 * Draws the module on/off switch through its own look-and-feel. lookFor picks the colours and knob
 * end from the toggle, hover and press state, and switchOrigin centres the fixed 36 x 18 shape in
 * the button.
 */
#include "ui/widgets/OnOffSwitch.h"

OnOffSwitch::Look OnOffSwitch::lookFor (bool on, bool highlighted, bool down)
{
    if (down)
    {
        const juce::Colour pressed (on ? 0xff009696 : 0xff646464);
        // While pressed, outline and knob share one darker colour, and the knob shows the opposite
        // end from its current state.
        return { pressed, pressed, ! on };
    }

    const juce::Colour base (on ? 0xff00c8c8 : 0xff969696);
    const juce::Colour hover (on ? 0xff00ffff : 0xffc8c8c8);
    return { base, highlighted ? hover : base, on };
}

juce::Point<int> OnOffSwitch::switchOrigin (int width, int height)
{
    // A 50 x 40 button gives origin (7, 11).
    return { (int) ((float) (width - 36) / 2.0f), (int) ((float) (height - 18) / 2.0f) };
}

void OnOffSwitch::OnOffSwitchButtonLF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                         bool shouldDrawButtonAsHighlighted,
                                                         bool shouldDrawButtonAsDown)
{
    const auto origin = switchOrigin (button.getWidth(), button.getHeight()).toFloat();
    const auto look = lookFor (button.getToggleState(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    const juce::Rectangle<float> track (origin.x + 1.0f, origin.y + 1.0f, 34.0f, 16.0f);

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (track, 8.0f);
    g.setColour (look.outline);
    g.drawRoundedRectangle (track, 8.0f, 2.0f);

    g.setColour (look.knob);
    g.fillEllipse (origin.x + (look.knobAtRight ? 18.0f : 0.0f), origin.y, 18.0f, 18.0f);
}

OnOffSwitch::OnOffSwitch()
{
    setLookAndFeel (&buttonLF);
}

OnOffSwitch::~OnOffSwitch()
{
    // Cleared so the button no longer refers to buttonLF when that member is destroyed.
    setLookAndFeel (nullptr);
}
