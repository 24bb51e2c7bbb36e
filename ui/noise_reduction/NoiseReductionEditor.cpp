/*
 * Builds the Noise Reduction panel: a spectrum display fed from the record's input and output
 * rings, and the Reduction knob attached to "noise_reduction". resized puts the display strip on
 * top and centres the knob in the space below.
 */
#include "ui/noise_reduction/NoiseReductionEditor.h"

NoiseReductionEditor::NoiseReductionEditor (NoiseReductionState* state)
    : spectrumVisualizer (state),
      noiseReductionState (state)
{
    addAndMakeVisible (reductionKnob);
    addAndMakeVisible (spectrumVisualizer);
    // Input first, output second: the display draws them in this order.
    spectrumVisualizer.addSource (&state->inputSpectrumFifo);
    spectrumVisualizer.addSource (&state->outputSpectrumFifo);

    reductionKnob.attachToParameter ("noise_reduction", *state->parameters);
    reductionKnob.showCaptionAbove ("Reduction");
    reductionKnob.setTextValueSuffix ("dB");
    reductionKnob.setTooltip ("Set the amount of applied Noise Reduction");
}

NoiseReductionEditor::~NoiseReductionEditor() = default;

void NoiseReductionEditor::resized()
{
    auto area = getLocalBounds();
    // The strip is at most 200 px tall and never taller than the panel, and the display is inset 4
    // px on each side within it.
    spectrumVisualizer.setBounds (area.removeFromTop (std::min (getHeight(), displayStripHeight)).reduced (4));
    area.removeFromTop (2);
    // After the 2 px gap, 28 px are kept free above the knob.
    area.removeFromTop (28);
    // The knob is centred at 60 x 60 and never resized, so in a small panel it overhangs the
    // remaining area.
    reductionKnob.setBounds (
        juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize)
            .appliedTo (juce::Rectangle<int> (knobSize, knobSize), area));
}
