/*
 * Paints the framed holder of the compressor display. The child display is inset by 1 px on every
 * side over a black ground. The 2 px rounded outline is drawn in paintOverChildren, so the child
 * cannot paint over it, and it takes a dimmed colour while the component is disabled.
 */
#include "ui/compressor/CompressorVisualizerComponent.h"

#include "ui/DisabledColours.h"

CompressorVisualizerComponent::CompressorVisualizerComponent (CompressorState* state) : visualCompressor (state)
{
    addAndMakeVisible (visualCompressor);
    setOpaque (true);
}

CompressorVisualizerComponent::~CompressorVisualizerComponent() = default;

void CompressorVisualizerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void CompressorVisualizerComponent::paintOverChildren (juce::Graphics& g)
{
    g.setColour (isEnabled() ? panelOutlineColour : dimmedOutlineColour (panelOutlineColour));
    // The 0.5 px offset puts the stroke on pixel centres, and std::max keeps a zero-sized
    // component from giving a negative rectangle.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (0, getWidth() - 1), (float) std::max (0, getHeight() - 1),
                            3.0f, 2.0f);
}

void CompressorVisualizerComponent::resized()
{
    visualCompressor.setBounds (1, 1, std::max (0, getWidth() - 2), std::max (0, getHeight() - 2));
}
