#pragma once

#include <juce_graphics/juce_graphics.h>

/** The dimmed counterpart of a panel outline while its module is switched off
    or the plug-in is bypassed: red, green and blue scaled by two thirds and
    truncated, alpha kept (0xffb4b4b4 becomes 0xff787878). */
inline juce::Colour dimmedOutlineColour (juce::Colour colour) noexcept
{
    const float scale = 0.6666667f;
    return juce::Colour ((juce::uint8) (int) ((float) colour.getRed() * scale),
                         (juce::uint8) (int) ((float) colour.getGreen() * scale),
                         (juce::uint8) (int) ((float) colour.getBlue() * scale), colour.getAlpha());
}

/** Outline of the display holders in the module panels. */
inline const juce::Colour panelOutlineColour { 0xffb4b4b4 };
