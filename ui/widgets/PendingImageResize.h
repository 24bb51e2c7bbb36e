#pragma once

#include <juce_graphics/juce_graphics.h>

/** UNFINISHED: a stand-in for the look-and-feel's high-quality image resize
    until that lands. A new image of exactly width x height in the source's
    format, resampled from the whole source; the source is left unchanged. */
inline juce::Image resizeImageHighQuality (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width < 1 || height < 1)
        return {};
    auto image = source.createCopy();
    while (image.getWidth() > 2 * width || image.getHeight() > 2 * height)
        image = image.rescaled (std::max (width, image.getWidth() / 2), std::max (height, image.getHeight() / 2),
                                juce::Graphics::highResamplingQuality);
    return image.rescaled (width, height, juce::Graphics::highResamplingQuality);
}
