#pragma once

#include <juce_graphics/juce_graphics.h>

/** The decisions of the footer's tooltip line, as a pure function of what one
    timer tick observes and what the previous ticks remembered. The component
    (FooterTooltipInfo) gathers the observation from the desktop and carries out
    the action; everything about timing lives here so a table can test it.

    Times are values of the approximate millisecond counter and wrap modulo 2^32,
    so every sum of times is formed in unsigned 32-bit arithmetic before it is
    compared. */
namespace TooltipLineLogic
{
/** How long the pointer must rest before a tip appears while none is shown. */
inline constexpr juce::uint32 restDelayMs = 500;
/** After a tip is taken down, a new one appears at once for this long. */
inline constexpr juce::uint32 graceMs = 500;
/** A pointer that moves further than this between ticks is not resting. */
inline constexpr float restRadius = 12.0f;

/** What the line remembers between ticks. `lastHovered` is compared for
    identity only and never dereferenced. */
struct Memory
{
    juce::Point<float> lastMousePosition;
    const void* lastHovered = nullptr;
    juce::String lastTip;
    int lastClickCount = 0;
    int lastWheelCount = 0;
    juce::uint32 lastChangeTime = 0;
    juce::uint32 lastHideTime = 0;
};

/** What one tick sees. */
struct Observation
{
    juce::uint32 now = 0;
    const void* hovered = nullptr;     // component under the pointer, or none
    bool hoveredInOtherWindow = false; // it lives in another native window than the line
    bool hoveredEnabled = false;       // it and all its parents are enabled
    juce::String tip;                  // its tip, empty when it has none or may not show one now
    int clickCount = 0;                // desktop's mouse-button click counter
    int wheelCount = 0;                // desktop's wheel-move counter
    juce::Point<float> mousePosition;  // main mouse source, logical screen pixels
    bool buttonDown = false;           // main mouse source is dragging (a button is held)
    bool lineVisible = false;          // the line currently shows a tip
};

enum class Action
{
    none,
    show, // show the observed tip (replacing any text at once)
    hide
};

/** One tick: updates `memory` and says what the line must do. */
Action tick (Memory& memory, const Observation& seen);
} // namespace TooltipLineLogic
