/*
 * Implements the knob's look-and-feel. The rotary draw strokes a grey track over the full sweep,
 * then a gradient value arc up to the current position. The arc's size comes from WidgetGeometry
 * and allows for the value box's font height. The value box is made by this look-and-feel,
 * remembered in textBox and placed by getSliderLayout. The knob uses textBox for click handling
 * and fonts. The button overrides draw a face offset over a translucent dark shadow.
 */
#include "ui/widgets/KelvarroKnob.h"

#include "ui/widgets/WidgetGeometry.h"

namespace juce
{
namespace
{
// The track is mid grey. The value arc fades from a darker cyan on its left to a pale cyan on its
// right.
const Colour trackColour (0xff464646);
const Colour valueArcLeft (0xff00bebe);
const Colour valueArcRight (0xffb4ffff);

// The final true starts a fresh sub-path, so the arc is an open stroke with no line from the path
// origin.
Path centredArc (Point<float> centre, float radius, float fromAngle, float toAngle)
{
    Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return arc;
}
} // namespace

KelvarroKnob::KelvarroNewKnobLookAndFeel::KelvarroNewKnobLookAndFeel()
{
    setColour (Slider::thumbColourId, Colours::red);
}

void KelvarroKnob::KelvarroNewKnobLookAndFeel::drawRotarySlider (Graphics& g, int x, int y, int width, int height,
                                                                 float sliderPosProportional, float rotaryStartAngle,
                                                                 float rotaryEndAngle, Slider& slider)
{
    // Until the first value box exists the height stays empty, and the geometry helper then works
    // without a text height.
    std::optional<float> fontHeight;
    if (textBox != nullptr)
        fontHeight = textBox->getFont().getHeight();

    const auto arc = WidgetGeometry::knobArcGeometry (x, y, width, height, fontHeight);
    // A knob too small for a positive radius draws nothing, not even the track.
    if (arc.radius <= 0.0f)
        return;

    // With butt ends the arcs stop exactly at their angles, so the value arc never pokes past the
    // track ends.
    const PathStrokeType stroke (5.0f, PathStrokeType::curved, PathStrokeType::butt);

    g.setColour (trackColour);
    g.strokePath (centredArc (arc.centre, arc.radius, rotaryStartAngle, rotaryEndAngle), stroke);

    // A disabled knob (or one in a disabled module) shows the track alone.
    if (! slider.isEnabled())
        return;

    // The angle is interpolated linearly. With a start of -2.5, an end of 2.5 and a position of
    // 0.25, it is -2.5 + 0.25 × 5 = -1.25 radians.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // The gradient runs horizontally across the arc's diameter, inset 5 px at each side. So its
    // colour depends on the x position, not on the angle.
    g.setGradientFill (ColourGradient (valueArcLeft, arc.centre.x - arc.radius + 5.0f, arc.centre.y, valueArcRight,
                                       arc.centre.x + arc.radius - 5.0f, arc.centre.y, false));
    g.strokePath (centredArc (arc.centre, arc.radius, rotaryStartAngle, angle), stroke);
}

Label* KelvarroKnob::KelvarroNewKnobLookAndFeel::createSliderTextBox (Slider& slider)
{
    // The slider calls this each time it rebuilds its value box, for example after a look-and-feel
    // change. textBox then moves to the new box, which the slider owns.
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    // The knob decides what a click on the box does (it opens the editor itself).
    label->setInterceptsMouseClicks (false, false);
    // With no border, the text uses all of the bounds that getSliderLayout assigns.
    label->setBorderSize (BorderSize<int> (0));
    textBox = label;
    return label;
}

Slider::SliderLayout KelvarroKnob::KelvarroNewKnobLookAndFeel::getSliderLayout (Slider& slider)
{
    auto layout = LookAndFeel_V4::getSliderLayout (slider);
    // Only the value box's bounds are replaced. The slider's own drawing bounds stay as the base
    // class computed them.
    layout.textBoxBounds = WidgetGeometry::knobValueBoxBounds (slider.getWidth(), slider.getHeight());
    return layout;
}

void KelvarroKnob::KelvarroNewKnobLookAndFeel::drawButtonBackground (Graphics& g, Button& button,
                                                                     const Colour& backgroundColour, bool,
                                                                     bool shouldDrawButtonAsDown)
{
    const int width = button.getWidth();
    const int height = button.getHeight();
    // The shadow offset is at most 4 px, and smaller for a tiny button. For a 100 × 30 button, dx
    // = dy = 4 and the shadow covers (4, 4, 96, 26).
    const int dx = std::min (width, 4);
    const int dy = std::min (height, 4);

    g.setColour (Colours::darkgrey.withAlpha ((uint8) 0x80));
    g.fillRect (dx, dy, width - dx, height - dy);

    // The face is drawn up and to the left of the shadow. For that 100 × 30 button it sits at (0,
    // 0) normally and at (2, 2) while pressed, so a press looks like the face sinking toward its
    // shadow.
    const int offset = shouldDrawButtonAsDown ? -2 : -4;
    g.setColour (backgroundColour);
    g.fillRect (dx + offset, dy + offset, width - dx, height - dy);
}

void KelvarroKnob::KelvarroNewKnobLookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool,
                                                               bool shouldDrawButtonAsDown)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    // The toggle state picks the on or off text colour. A disabled button draws it at half its
    // alpha.
    const auto colourId = button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto area = WidgetGeometry::shadowButtonTextArea (button.getWidth(), button.getHeight(), font.getHeight(),
                                                           button.isConnectedOnLeft(), button.isConnectedOnRight(),
                                                           shouldDrawButtonAsDown);
    // A button too small to leave room for text after insets draws no label.
    if (area.isEmpty())
        return;

    // The text is allowed up to two lines, then fitted and centred in the area.
    g.drawFittedText (button.getButtonText(), area, Justification::centred, 2);
}
} // namespace juce
