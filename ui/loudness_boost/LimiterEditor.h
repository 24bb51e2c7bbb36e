#pragma once

#include "engine/processor/LimiterState.h"
#include "ui/loudness_boost/LimiterVisualizerComponent.h"
#include "ui/widgets/KelvarroKnob.h"
#include "ui/widgets/RescaleImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The Loudness Boost module's content: the loudness display, and under it either
    the Gain knob ("loudness_gain", static mode) with an Automatic button, or an
    "Automatic Mode" label with a Freeze button (automatic mode). The mode follows
    "loudness_static", re-read every 80 ms by the one timer that also refreshes
    the display.

    Message thread only. Changes the engine only through parameters; reads the
    LimiterState record (which outlives the editor) without locks.
*/
class LimiterEditor : public juce::Component, public juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 80;

    /** Message thread. The record and its parameter tree must outlive the panel.
        Shows the current mode before returning and starts the refresh timer. */
    explicit LimiterEditor (LimiterState* state);

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Message thread, every 80 ms: the mode's controls, the gain readout, then the history. */
    void timerCallback() override;

    // For the module frame's tests and screenshots.
    const juce::KelvarroKnob& getGainKnob() const noexcept { return gainKnob; }
    const juce::Label& getAutomaticModeLabel() const noexcept { return automaticModeLabel; }
    juce::RescaleImageButton& getFreezeButton() noexcept { return freezeButton; }
    juce::RescaleImageButton& getAutomaticButton() noexcept { return automaticButton; }
    LimiterVisualizerComponent& getVisualizer() noexcept { return visualizer; }

private:
    /** Shows the controls of the mode that "loudness_static" selects now (above 0.5
        is static; exactly 0.5 counts as automatic). Keeps no memory of the last mode. */
    void updateMode();

    /** Sets "loudness_static" as a host would see a one-step edit. */
    void selectStaticMode (bool shouldBeStatic);

    std::atomic<float>* staticModeValue = nullptr;
    juce::KelvarroKnob gainKnob;
    juce::Label automaticModeLabel;
    juce::RescaleImageButton freezeButton;
    juce::RescaleImageButton automaticButton;
    LimiterVisualizerComponent visualizer;
    LimiterState* limiterState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterEditor)
};
