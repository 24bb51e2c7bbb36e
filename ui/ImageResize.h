#pragma once

#include <juce_graphics/juce_graphics.h>

/** High-quality resize of an image to exactly `width` x `height` pixels, for icons drawn at the
    display's pixel density. Each direction is resampled separately: a reduction averages every
    source pixel by the area it covers in the output pixel (no source pixel is skipped, however
    large the factor), an enlargement interpolates linearly between pixel centres. Works on
    premultiplied ARGB, so transparent edges do not darken.

    The result is a new ARGB image (RGB when the source is RGB) that shares no pixels with the
    source. An invalid source, or a width or height below 1, gives an invalid image. Any thread
    (it touches nothing shared). */
juce::Image resizeImageHighQuality (const juce::Image& source, int width, int height);
