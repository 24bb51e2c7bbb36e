#pragma once

#include "engine/processor/NoiseReductionState.h"
#include "ui/noise_reduction/SpectrumVisualizer.h"
#include "ui/widgets/KelvarroKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Content of the "Noise Reduction" panel: the live spectra before and after
    noise reduction above the "Reduction" knob on noise_reduction.

    It draws nothing itself and has no periodic work: the display refreshes
    itself from the record's rings, the knob follows its parameter through its
    attachment. Its frame enables and disables it with the module's switch and
    the plug-in's bypass. Message thread only.
*/
class NoiseReductionEditor : public juce::Component
{
public:
    /** Message thread. The record and its parameter tree outlive the editor. */
    explicit NoiseReductionEditor (NoiseReductionState* state);
    ~NoiseReductionEditor() override;

    void resized() override;

    juce::KelvarroKnob reductionKnob;
    NoiseReduction::SpectrumVisualizer spectrumVisualizer;
    NoiseReductionState* noiseReductionState;

    /** Height of the display's strip above the knob (the display is 8 px smaller). */
    static constexpr int displayStripHeight = 200;
    static constexpr int knobSize = 60;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseReductionEditor)
};
