#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

/** Pure geometry of the shared widgets. The paint and mouse code of the
    widgets call these, so a table test over them checks what users see and
    where their clicks land. All of it is message-thread free: no state. */
namespace WidgetGeometry
{
/** Proportion (0 to 1) of a knob's rotary range at the angle of a press,
    measured clockwise from 12 o'clock about the knob's centre, which is the
    whole knob's (width / 2, height / 2) with halves dropped. Presses in the
    gap at the bottom clamp to the nearer end on the side they fall. */
float knobProportionAtPoint (juce::Point<int> press, int width, int height, float startAngle, float endAngle);

/** Where the knob's value box sits: 50 x 12 in the middle of the knob,
    whatever text-box position the slider was given. */
juce::Rectangle<int> knobValueBoxBounds (int width, int height);

struct KnobArc
{
    juce::Rectangle<float> area; // the knob area the arcs are centred in
    juce::Point<float> centre;
    float radius = 0.0f; // 0 or less: the arcs are empty, nothing is drawn
};

/** The arcs of a knob drawn in the slider area (x, y, width, height). A value
    box font taller than 12 px pushes the arcs down by the excess, so the value
    text keeps clear of the track's top; no value box counts as no excess. */
KnobArc knobArcGeometry (int x, int y, int width, int height, std::optional<float> valueBoxFontHeight);

/** The rectangle an image of imageWidth x imageHeight is drawn into when it is
    fitted, proportions kept, into a boxWidth x boxHeight button less `inset`
    on each axis, and centred (an odd leftover pixel goes right or down).
    Empty when there is nothing sensible to draw: an image without area, a
    button no larger than its inset, or a fitted size under one pixel. */
juce::Rectangle<int> fitImageInButton (float imageWidth, float imageHeight, int boxWidth, int boxHeight, float inset);

/** The caption and button of a titled button: a 15 px caption strip, a 3 px
    gap, and the button below it (never a negative height). */
struct TitledButtonLayout
{
    juce::Rectangle<int> caption;
    juce::Rectangle<int> button;
};
TitledButtonLayout titledButtonLayout (int width, int height);

/** Corners of the combo box's drop-down arrow: a 10 x 5 triangle pointing
    down, centred in a 16 px zone that ends 4 px short of the right edge. */
std::array<juce::Point<float>, 3> comboArrowCorners (int width, int height);

/** Text rectangle of a flat text button with a 4 px drop shadow; the text
    follows the face down and right by 2 px while pressed. Empty when the
    button is too narrow for any text. */
juce::Rectangle<int> shadowButtonTextArea (int width, int height, float fontHeight, bool connectedLeft,
                                           bool connectedRight, bool down);
} // namespace WidgetGeometry
