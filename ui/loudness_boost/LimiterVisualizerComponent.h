#pragma once

#include "engine/processor/LimiterState.h"
#include "ui/loudness_boost/LUFSProgressComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The Loudness Boost panel's display: an opaque black area with a rounded grey
    outline, filled by the loudness history graph, and in automatic mode a cyan
    "Current Gain: " readout of the gain the engine applies over its bottom edge.

    Message thread only; refreshed by the owner's timer (updateGainLabel, then
    loudnessHistory.updateHistory). Reads "loudness_static" and
    LimiterState::currentGain once each per refresh, without locks.
*/
class LimiterVisualizerComponent : public juce::Component
{
public:
    static constexpr int gainLabelHeight = 20;

    /** Message thread. The record and its parameter tree must outlive the component. */
    explicit LimiterVisualizerComponent (LimiterState* state);

    /** Message thread, once per owner tick: shows the gain readout in automatic
        mode (with the gain as it is now) and hides it in static mode. */
    void updateGainLabel();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** "Current Gain: 2.4dB": one decimal, sign kept (-0.0), full stop whatever the locale. */
    static juce::String gainText (float gainDb);

    const juce::Label& getGainLabel() const noexcept { return gainLabel; }

private:
    LimiterState* limiterState;

public:
    /** Public so that the owner's timer can drive it directly. */
    LUFSProgressComponent loudnessHistory;

private:
    std::atomic<float>* staticModeValue = nullptr;
    juce::Label gainLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterVisualizerComponent)
};
