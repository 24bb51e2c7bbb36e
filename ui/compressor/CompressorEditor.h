#pragma once

#include "engine/processor/CompressorState.h"
#include "ui/compressor/CompressorVisualizerComponent.h"
#include "ui/widgets/KelvarroKnob.h"
#include "ui/widgets/RescaleImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Content of the "Dynamics Control" panel: the compressor's transfer-curve
    display above the controls of the current mode.

    Static mode (compressor_static on): the "Ratio" knob, the display's
    threshold handle and the button back to automatic adaptation. Automatic
    mode: the text "Automatic Mode" and the button that freezes the current
    estimate. The buttons only set compressor_static; every 60 ms the timer
    shows the controls of whatever mode the parameter holds (a host's state
    load included) and refreshes the display. Message thread only.
*/
class CompressorEditor : public juce::Component, public juce::Timer
{
public:
    /** Message thread. The record and its parameter tree outlive the editor. */
    explicit CompressorEditor (CompressorState* state);
    ~CompressorEditor() override;

    void resized() override;
    /** Shows the controls of the mode that compressor_static holds now. */
    void updateMode();
    /** Every 60 ms: updateMode, then the display's update from the engine. */
    void timerCallback() override;

    juce::KelvarroKnob ratioKnob;
    CompressorState* compressorState;
    juce::Label automaticModeLabel;
    juce::RescaleImageButton freezeButton;
    juce::RescaleImageButton automaticButton;
    CompressorVisualizerComponent compressorVisualizer;

    static constexpr int timerIntervalMs = 60;

private:
    /** Sets compressor_static as the host would see a click: notified, no gesture
        (the parameter is not automatable). */
    void setStaticMode (bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorEditor)
};
