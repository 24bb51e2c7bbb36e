#include "ui/shell/TooltipLineLogic.h"

namespace TooltipLineLogic
{
Action tick (Memory& memory, const Observation& seen)
{
    // A pointer over another native window (a pop-up menu, say) tells this
    // line nothing: leave everything as it is until the pointer returns.
    if (seen.hovered != nullptr && seen.hoveredInOtherWindow)
        return Action::none;

    const auto tip = seen.hovered != nullptr ? seen.tip : juce::String();

    const bool changed = tip != memory.lastTip || seen.hovered != memory.lastHovered;
    memory.lastHovered = seen.hovered;
    memory.lastTip = tip;

    const bool clicked = seen.clickCount > memory.lastClickCount || seen.wheelCount > memory.lastWheelCount;
    memory.lastClickCount = seen.clickCount;
    memory.lastWheelCount = seen.wheelCount;

    const bool moved = memory.lastMousePosition.getDistanceFrom (seen.mousePosition) > restRadius;
    memory.lastMousePosition = seen.mousePosition;

    if (changed || clicked || moved)
        memory.lastChangeTime = seen.now;

    const juce::uint32 graceEnd = memory.lastHideTime + graceMs; // wraps like the counter
    if (seen.lineVisible || seen.now < graceEnd)
    {
        if (seen.hovered == nullptr || clicked || tip.isEmpty())
        {
            if (! seen.lineVisible)
                return Action::none;

            // While a button is held (a knob or handle being dragged) the tip
            // stays up with its last text; the grace window keeps moving on.
            memory.lastHideTime = seen.now;
            return seen.buttonDown ? Action::none : Action::hide;
        }

        return changed ? Action::show : Action::none;
    }

    const juce::uint32 restEnd = memory.lastChangeTime + restDelayMs;
    if (tip.isNotEmpty() && seen.now > restEnd && seen.hovered != nullptr && seen.hoveredEnabled)
        return Action::show;

    return Action::none;
}
} // namespace TooltipLineLogic
