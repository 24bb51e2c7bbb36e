#pragma once

#include "engine/processor/RelaxedAtomic.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/** One equaliser band as the equaliser and its editor see it.

    The gain is a linear amplitude factor here (1 = unchanged); the gain
    parameters carry it in decibels and the equaliser converts at that border.
    Frequency, quality, gain and the active flag change while other threads read
    them (parameter listeners, automatic estimates on the audio thread, the
    editor's band handles), so they are relaxed atomics; name, colour and type are
    fixed once the band list is built. Copies load every field.
*/
struct EQBand
{
    EQBand() = default;
    EQBand (const EQBand& other) { *this = other; }

    EQBand& operator= (const EQBand& other)
    {
        name = other.name;
        colour = other.colour;
        type = other.type;
        frequency = other.frequency.load();
        quality = other.quality.load();
        gain = other.gain.load();
        active = other.active.load();
        return *this;
    }

    juce::String name { "Band" };
    std::uint32_t colour = 0xFFFF0000;
    int type = 0; // an EQFilterType value
    RelaxedAtomic<float> frequency { 500.0f };
    RelaxedAtomic<float> quality { 0.707f };
    RelaxedAtomic<float> gain { 1.0f };
    RelaxedAtomic<bool> active { true };
};
