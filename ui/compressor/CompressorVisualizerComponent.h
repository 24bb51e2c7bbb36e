#pragma once

#include "ui/compressor/VisualCompressorComponent.h"

/** The framed holder of the compressor display: a black ground, the display
    inset by 1 px, and a rounded outline over it that dims with the module. */
class CompressorVisualizerComponent : public juce::Component
{
public:
    /** Message thread. */
    explicit CompressorVisualizerComponent (CompressorState* state);
    ~CompressorVisualizerComponent() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    VisualCompressorComponent visualCompressor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorVisualizerComponent)
};
