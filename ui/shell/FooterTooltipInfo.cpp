/*
 * Drives the footer's tooltip line. Each timer tick packs the pointer state into an Observation.
 * TooltipLineLogic::tick compares it with the kept Memory, and the action it returns shows the
 * label, hides it or leaves it alone.
 */
#include "ui/shell/FooterTooltipInfo.h"

FooterTooltipInfo::FooterTooltipInfo()
{
    setName ("footertooltip");
    addAndMakeVisible (tipLabel);
    tipLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    tipLabel.setJustificationType (juce::Justification::centred);
    tipLabel.setColour (juce::Label::textColourId, juce::Colour (0xff00a0a0));

    // A touch screen has no resting pointer: no tips there.
    if (! juce::Desktop::getInstance().getMainMouseSource().isTouch())
        startTimer (timerIntervalMs);
}

FooterTooltipInfo::~FooterTooltipInfo()
{
    hideTip();
}

void FooterTooltipInfo::mouseEnter (const juce::MouseEvent&)
{
    // When the pointer reaches the line itself, the tip is hidden.
    hideTip();
}

void FooterTooltipInfo::paint (juce::Graphics&)
{
    // Transparent: the footer's black shows behind the text.
}

void FooterTooltipInfo::resized()
{
    tipLabel.setBounds (getLocalBounds());
}

juce::String FooterTooltipInfo::getTipFor (juce::Component& component)
{
    if (! juce::Process::isForegroundProcess())
        return {};
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};

    auto* client = dynamic_cast<juce::TooltipClient*> (&component);
    if (client == nullptr || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    return client->getTooltip();
}

void FooterTooltipInfo::hideTip()
{
    setVisible (false);
}

void FooterTooltipInfo::showTip (const juce::String& tip)
{
    tipLabel.setText (tip, juce::dontSendNotification);
    // showTip both sets the text and shows the line; hideTip only hides it and leaves the old text
    // in the label.
    setVisible (true);
    repaint();
}

void FooterTooltipInfo::timerCallback()
{
    auto& desktop = juce::Desktop::getInstance();
    auto source = desktop.getMainMouseSource();

    TooltipLineLogic::Observation seen;
    seen.now = juce::Time::getApproximateMillisecondCounter();

    // On touch input, nothing counts as hovered.
    auto* hovered = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    seen.hovered = hovered;
    if (hovered != nullptr)
    {
        // For a component in another window, its tip and enabled state are not read. A line
        // without a parent never counts a component as foreign.
        seen.hoveredInOtherWindow = getParentComponent() != nullptr && hovered->getPeer() != getPeer();
        if (! seen.hoveredInOtherWindow)
        {
            seen.tip = getTipFor (*hovered);
            seen.hoveredEnabled = hovered->isEnabled();
        }
    }

    // These counters are raw totals from the desktop, not changes since the last tick.
    seen.clickCount = desktop.getMouseButtonClickCounter();
    seen.wheelCount = desktop.getMouseWheelMoveCounter();
    seen.mousePosition = source.getScreenPosition();
    seen.buttonDown = source.isDragging();
    // The logic also sees whether the line is already shown.
    seen.lineVisible = isVisible();

    switch (TooltipLineLogic::tick (memory, seen))
    {
        case TooltipLineLogic::Action::show: showTip (seen.tip); break;
        case TooltipLineLogic::Action::hide: hideTip(); break;
        case TooltipLineLogic::Action::none: break;
    }
}
