#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** The editor's rotary control, turned by dragging up and down, with its value
    in a small box in the middle and a caption that owners attach above it.

    Beyond the framework's slider: a click outside the value box jumps the
    value to the angle of the press, a click on the box opens it for typing,
    and the knob binds itself to a parameter by ID. A disabled knob ignores
    every mouse event. A knob that began a change gesture always ends it: on
    release, when it is disabled mid-drag, and when it is destroyed.

    Message thread only. */
class KelvarroKnob : public Slider
{
public:
    /** Draws the knob as a grey track with a cyan value arc, centres the value
        box in the knob and lets clicks pass through the box to the knob. */
    class KelvarroNewKnobLookAndFeel : public LookAndFeel_V4
    {
    public:
        KelvarroNewKnobLookAndFeel();
        ~KelvarroNewKnobLookAndFeel() override = default;

        void drawButtonBackground (Graphics&, Button&, const Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (Graphics&, TextButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;

        void drawRotarySlider (Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, Slider&) override;
        Label* createSliderTextBox (Slider&) override;
        Slider::SliderLayout getSliderLayout (Slider&) override;

        /** The newest value box this look-and-feel made (the slider owns it);
            null until the first. */
        Label* textBox = nullptr;
    };

    KelvarroKnob();
    ~KelvarroKnob() override;

    void mouseUp (const MouseEvent&) override;

    /** Caption and value text both 13 px; call once, after attaching the caption. */
    void setLabelFonts();

    /** The caption above the knob, as every module shows it: `text` in light
        grey at 13 px, value text at 13 px. */
    void showCaptionAbove (const String& text);

    /** Binds the knob to the parameter `parameterID` of `state`, releasing any
        earlier binding first. An unknown ID leaves the knob unbound (value and
        range as they were). The component ID becomes parameterID either way. */
    void attachToParameter (String parameterID, AudioProcessorValueTreeState& state);

    /** @internal */
    void lookAndFeelChanged() override;
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void startedDragging() override;
    /** @internal */
    void stoppedDragging() override;

    Label captionLabel;
    KelvarroNewKnobLookAndFeel knobLookAndFeel;

private:
    void endDragGesture();

    std::unique_ptr<AudioProcessorValueTreeState::SliderAttachment> parameterAttachment;
    bool dragInProgress = false;
    bool labelFontsSet = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvarroKnob)
};
} // namespace juce
