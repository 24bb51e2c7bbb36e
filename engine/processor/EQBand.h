#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** One equaliser band as the equaliser and its editor see it. The gain is a
    linear amplitude factor here; parameters carry it in decibels. */
struct EQBand
{
    juce::String name { "Band" };
    std::uint32_t colour = 0xFFFF0000;
    int type = 0; // an EQFilterType value
    float frequency = 500.0f;
    float quality = 0.707f;
    float gain = 1.0f;
    bool active = true;
};
