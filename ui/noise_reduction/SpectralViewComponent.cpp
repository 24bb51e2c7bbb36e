/*
 * Draws the frequency labels and maps magnitudes to y for the spectrum display, passing its own
 * width and height to the shared geometry functions.
 */
#include "ui/noise_reduction/SpectralViewComponent.h"

#include "ui/noise_reduction/SpectrumGeometry.h"

namespace NoiseReduction
{
SpectralViewComponent::SpectralViewComponent (NoiseReductionState* state) : moduleState (state) {}

void SpectralViewComponent::drawFrequencyLabels (juce::Graphics& g)
{
    g.setColour (juce::Colour (labelColour));
    g.setFont (10.0f);
    for (const float frequency : labelFrequencies)
    {
        // frequencyLabelX already shifts the box 20 px to the left, so the 40 px box is centred on
        // the frequency's place on the logarithmic axis.
        const int x = frequencyLabelX (frequency, getWidth(), minFrequency);
        g.drawText (frequencyLabelText (frequency), juce::Rectangle<float> ((float) x, 8.0f, 40.0f, 15.0f),
                    juce::Justification::centredTop, true);
    }
}

float SpectralViewComponent::gainToY (float gain, float minDb, float maxDb, float offset) const noexcept
{
    return NoiseReduction::gainToY (gain, minDb, maxDb, offset, (float) getHeight());
}
} // namespace NoiseReduction
