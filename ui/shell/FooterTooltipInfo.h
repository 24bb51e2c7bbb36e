#pragma once

#include "ui/shell/TooltipLineLogic.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's only place for tooltips: a one-line label in the footer that
    shows the tip of the control under the resting pointer. A 123 ms timer
    observes the main mouse source and TooltipLineLogic decides when a tip
    appears, is replaced or goes away. Message thread only. */
class FooterTooltipInfo : public juce::Component, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 123;

    FooterTooltipInfo();
    ~FooterTooltipInfo() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The tip this line would show for `component` now: empty while another
        application is in front, while a mouse button is down, for components
        that are not tooltip clients and for those blocked by a modal component. */
    virtual juce::String getTipFor (juce::Component& component);

    void hideTip();

    /** One observation of the pointer and what follows from it. */
    void timerCallback() override;

    /** The label that shows the tip (for tests and the footer's look). */
    const juce::Label& getTipLabel() const noexcept { return tipLabel; }

private:
    void showTip (const juce::String& tip);

    TooltipLineLogic::Memory memory;
    juce::Label tipLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterTooltipInfo)
};
