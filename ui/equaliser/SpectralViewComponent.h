#pragma once

#include "engine/processor/AutoEQState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The axes of the equaliser display, free of any component so that the curve,
    the handles and their tests share one definition.

    Frequencies lie on a log axis of 8.6 octaves starting at minFrequency; gains
    on a linear dB axis with minDb at the bottom edge and maxDb at the top.
*/
namespace SpectralAxes
{
/** Octaves across the full width of the display (50 Hz to about 19.4 kHz). */
inline constexpr float octavesAcrossWidth = 8.6f;

/** x of a frequency in Hz; frequencies at or below 0.01 Hz (and NaN) give 0. Not clamped. */
float frequencyToX (float frequency, float minFrequency, float width) noexcept;

/** Frequency in Hz at x (the inverse of frequencyToX), in single precision. */
float xToFrequency (float x, float minFrequency, float width) noexcept;

/** y of a linear gain. A gain of 0, a negative gain or a non-finite one has no
    place on a dB axis and lies on the bottom edge (height). Not clamped otherwise. */
float gainToY (float gain, float minDb, float maxDb, float offsetDb, float height) noexcept;

/** A computed coordinate as a whole pixel, the fraction dropped toward zero.
    NaN gives 0 and huge or infinite values are limited to a million pixels, so no conversion is undefined. */
int toPixel (float coordinate) noexcept;
} // namespace SpectralAxes

/** Base of the equaliser's curve and handle layers: both place everything on
    the same two axes, scaled to the component's own size. Message thread. */
class SpectralViewComponent : public juce::Component
{
public:
    explicit SpectralViewComponent (AutoEQState& state);

    /** y of a linear gain on the dB range minDb (bottom) to maxDb (top), offset added first. */
    float gainToY (float gain, float minDb, float maxDb, float offsetDb) const noexcept;

    /** x of a frequency in Hz: 8.6 octaves from minFrequency across the width. */
    float frequencyToX (float frequency) const noexcept;

    float minFrequency = 50.0f;

protected:
    AutoEQState& eqState;
};
