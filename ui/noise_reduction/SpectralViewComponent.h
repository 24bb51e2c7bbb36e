#pragma once

#include "engine/processor/NoiseReductionState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace NoiseReduction
{
/** Base of the noise-reduction spectrum display: the frequency axis (seven
    octaves from minFrequency), the spacing of the outline's points and the
    module record whose analysis sizes the spectra. Never created on its own. */
class SpectralViewComponent : public juce::Component
{
public:
    /** Message thread. The record belongs to the processor and outlives the display. */
    explicit SpectralViewComponent (NoiseReductionState* state);

    /** Message thread, from paint. Draws the 100 Hz, 300 Hz, 1 kHz and 3 kHz
        labels along the top and leaves their colour and font set. */
    void drawFrequencyLabels (juce::Graphics& g);

    /** y in pixels from the top for a linear magnitude (see NoiseReduction::gainToY). */
    float gainToY (float gain, float minDb, float maxDb, float offset) const noexcept;

    float minFrequency = 50.0f;
    int pixelStep = 5;
    NoiseReductionState* moduleState;

    static constexpr float labelFrequencies[] = { 100.0f, 300.0f, 1000.0f, 3000.0f };
    static constexpr juce::uint32 labelColour = 0x66ffffff;
};
} // namespace NoiseReduction
