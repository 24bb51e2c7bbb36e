#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the Loudness Boost panel puts its children for a panel of w x h pixels:
    the display in the top 200 px (inset by 4), then under a 2 px gap and a 25 px
    caption row the knob area, with the Gain knob (or the "Automatic Mode" label
    in its place) centred and the mode button at the right. Pure; any thread. */
struct LimiterEditorLayout
{
    juce::Rectangle<int> visualizer, gainKnob, automaticModeLabel, modeButton;

    static constexpr int displayHeight = 200;
    static constexpr int gap = 2;
    static constexpr int captionHeight = 25;
    static constexpr int bottomMargin = 10;
    static constexpr int knobWidth = 70, knobHeight = 60;
    static constexpr int buttonAreaWidth = 80;
    static constexpr int buttonWidth = 50, buttonHeight = 40;
    static constexpr int buttonShiftLeft = 12;

    static LimiterEditorLayout forSize (int w, int h);
};

inline LimiterEditorLayout LimiterEditorLayout::forSize (int w, int h)
{
    // Centred and never scaled: the knob and buttons keep their size even when
    // the area is smaller, and then reach beyond it. Coordinates are truncated
    // toward zero, as appliedTo does for integer rectangles.
    const juce::RectanglePlacement centredUnscaled (juce::RectanglePlacement::doNotResize);

    LimiterEditorLayout layout;
    auto area = juce::Rectangle<int> (0, 0, w, h);
    layout.visualizer = area.removeFromTop (displayHeight).reduced (4);
    area.removeFromTop (gap);

    const auto knobArea = area.withTrimmedTop (captionHeight);
    layout.gainKnob = centredUnscaled.appliedTo (juce::Rectangle<int> (knobWidth, knobHeight), knobArea);

    auto lowerArea = knobArea.withTrimmedBottom (bottomMargin);
    const int sideMargin = (w - knobWidth) / 2;
    layout.automaticModeLabel = lowerArea.reduced (sideMargin, 0);

    const auto buttonArea = lowerArea.removeFromRight (buttonAreaWidth);
    layout.modeButton = centredUnscaled.appliedTo (juce::Rectangle<int> (buttonWidth, buttonHeight), buttonArea)
                            .translated (-buttonShiftLeft, 0);
    return layout;
}
