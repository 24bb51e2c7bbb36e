/*
 * Stacks the gain curve and the band-handle layer over the same full bounds, with the handles on
 * top, on a black ground. The rounded outline is drawn after both children, so neither covers it.
 */
#include "ui/equaliser/EQVisualizerComponent.h"

EQVisualizerComponent::EQVisualizerComponent (AutoEQState& state) : eqState (state), gainCurve (state), bandControls (state)
{
    gainCurve.setOpaque (true);
    addAndMakeVisible (gainCurve);
    addAndMakeVisible (bandControls);
    setOpaque (true);
}

void EQVisualizerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

juce::Colour EQVisualizerComponent::outlineColour (bool enabled) noexcept
{
    const juce::Colour colour (0xffb4b4b4);
    if (enabled)
        return colour;
    // Each channel is scaled and truncated, so 180 becomes 120, while alpha is kept.
    auto dim = [] (juce::uint8 c) { return (juce::uint8) (float) (c * 0.6666667f); };
    return juce::Colour (dim (colour.getRed()), dim (colour.getGreen()), dim (colour.getBlue()), colour.getAlpha());
}

void EQVisualizerComponent::paintOverChildren (juce::Graphics& g)
{
    g.setColour (outlineColour (isEnabled()));
    // The half-pixel offset centres the 2 px stroke on the edge pixels, and jmax guards a zero
    // size.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0), 3.0f, 2.0f);
}

void EQVisualizerComponent::resized()
{
    gainCurve.setBounds (getLocalBounds());
    bandControls.setBounds (getLocalBounds());
}
