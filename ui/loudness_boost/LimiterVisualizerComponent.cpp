/*
 * Draws the Loudness Boost display's frame and drives its gain readout. The constructor stacks the
 * history graph and the cyan label as children and caches the "loudness_static" value. paint fills
 * black beneath the children, paintOverChildren strokes the outline on top of them, and resized
 * spreads the graph over the whole area with the label along the bottom.
 */
#include "ui/loudness_boost/LimiterVisualizerComponent.h"

namespace
{
const juce::Colour gainTextColour{0xff00dcdc};
const juce::Colour backgroundColour{0xff000000};
const juce::Colour outlineColour{0xffb4b4b4};
} // namespace

LimiterVisualizerComponent::LimiterVisualizerComponent (LimiterState* state)
    : limiterState (state)
    , loudnessHistory (state)
    , gainLabel ({}, {})
{
    addAndMakeVisible (loudnessHistory);
    addAndMakeVisible (gainLabel);
    gainLabel.setColour (juce::Label::textColourId, gainTextColour);
    gainLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    gainLabel.setJustificationType (juce::Justification::centred);
    staticModeValue = limiterState->parameters->getRawParameterValue ("loudness_static");
    // Opaque is consistent with paint, which fills every pixel with black.
    setOpaque (true);
}

void LimiterVisualizerComponent::updateGainLabel()
{
    const bool staticMode = staticModeValue->load (std::memory_order_relaxed) > 0.5f;
    if (staticMode)
    {
        // In static mode the label is hidden and the method returns early, so the text keeps its
        // last value and currentGain is not read.
        gainLabel.setVisible (false);
        return;
    }
    gainLabel.setVisible (true);
    gainLabel.setText (gainText (limiterState->currentGain.load (std::memory_order_relaxed)),
                       juce::dontSendNotification);
}

juce::String LimiterVisualizerComponent::gainText (float gainDb)
{
    // One decimal, so a gain of 2.43 becomes "Current Gain: 2.4dB".
    return "Current Gain: " + juce::String (gainDb, 1) + "dB";
}

void LimiterVisualizerComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void LimiterVisualizerComponent::paintOverChildren (juce::Graphics& g)
{
    auto colour = outlineColour;
    if (!isEnabled())
    {
        // Two thirds of each channel, truncated: 0xb4 becomes 0x78.
        const auto dim = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.6666667f); };
        colour =
            juce::Colour (dim (colour.getRed()), dim (colour.getGreen()), dim (colour.getBlue()), colour.getAlpha());
    }
    g.setColour (colour);
    // One pixel less than the size, clamped at zero, so an empty component never gets a negative
    // width or height.
    const auto w = (float) juce::jmax (getWidth() - 1, 0);
    const auto h = (float) juce::jmax (getHeight() - 1, 0);
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 3.0f, 2.0f);
}

void LimiterVisualizerComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    loudnessHistory.setBounds (0, 0, w, h);
    // The label is 20 px tall, or as tall as the whole display when that is shorter; for example,
    // h = 192 puts it at y = 172.
    const int m = juce::jmin (h, gainLabelHeight);
    gainLabel.setBounds (0, h - m, w, m);
}
