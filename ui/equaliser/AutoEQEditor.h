#pragma once

#include "ui/equaliser/EQVisualizerComponent.h"
#include "ui/widgets/KelvarroKnob.h"
#include "ui/widgets/RescaleImageButton.h"

/** The Spectral Correction module's content: the live response curve and the
    switch between automatic estimation and static, hand-edited bands.

    Automatic mode shows the curve, an "Automatic Mode" label and a Freeze button;
    static mode shows the curve with draggable band handles, the Make-Up knob and
    an Automatic button. The mode is the "eq_static" parameter alone: an 80 ms
    timer mirrors it, so a click, a host change or a loaded state all show up at
    the next tick. Message thread.
*/
class AutoEQEditor : public juce::Component, public juce::Timer
{
public:
    explicit AutoEQEditor (AutoEQState& state);
    ~AutoEQEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Shows the widgets of the mode that "eq_static" holds now. */
    void updateMode();

    /** Static mode in the editor is what it is in the engine: 0.5 and above. */
    static bool isStaticMode (float rawValue) noexcept { return rawValue >= 0.5f; }

    /** One 80 ms tick: mode, curve, and in static mode the handles. */
    void timerCallback() override;

private:
    void setStaticMode (bool shouldBeStatic);

    std::atomic<float>* staticModeValue = nullptr;

public:
    juce::Label automaticModeLabel;
    juce::RescaleImageButton freezeButton;
    juce::RescaleImageButton automaticButton;
    juce::KelvarroKnob makeUpKnob;
    EQVisualizerComponent visualizer;

private:
    AutoEQState& eqState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoEQEditor)
};
