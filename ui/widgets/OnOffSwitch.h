#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A module's on/off switch: a 36 x 18 rounded track with a round knob that
    sits at the right end while on, centred in the button and never scaled.
    While pressed, the knob shows the end a release will leave it at.
    Message thread only. */
class OnOffSwitch : public juce::ToggleButton
{
public:
    class OnOffSwitchButtonLF : public juce::LookAndFeel_V3
    {
    public:
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
        void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool,
                          bool) override
        {
        }
    };

    OnOffSwitch();
    ~OnOffSwitch() override;

    /** Colours and knob end of the switch in one state. */
    struct Look
    {
        juce::Colour outline;
        juce::Colour knob;
        bool knobAtRight = false;
    };
    static Look lookFor (bool on, bool highlighted, bool down);

    /** Top-left corner of the 36 x 18 switch in a button of width x height. */
    static juce::Point<int> switchOrigin (int width, int height);

private:
    OnOffSwitchButtonLF buttonLF;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnOffSwitch)
};
