#pragma once

#include "engine/processor/SharedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Quelmira2AudioProcessor;

/** The editor window: four module panels side by side under a header.
    UNFINISHED: the panels, header and footer are not built yet. */
class Quelmira2AudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int defaultWidth = 1028;
    static constexpr int defaultHeight = 400;

    /** Message thread. */
    explicit Quelmira2AudioProcessorEditor (Quelmira2AudioProcessor& processor);
    ~Quelmira2AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override {}

    juce::AudioProcessorValueTreeState& parameters;
    SharedState& sharedState;
    AutoEQState& autoEQState;
    NoiseReductionState& noiseReductionState;
    CompressorState& compressorState;
    LimiterState& limiterState;
};
