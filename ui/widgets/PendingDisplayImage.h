#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** UNFINISHED: a stand-in for the look-and-feel's display-scale image
    rendering until that lands; same call shape, same result sizes.
    Message thread. Returns `source` resampled to width x height logical pixels
    times the display scale at `component` (clamped to 1..4); an invalid image
    when the source is invalid or the target is under one pixel. */
inline juce::Image rescaleImageForDisplay (const juce::Image& source, int width, int height,
                                           juce::Component* component)
{
    if (! source.isValid() || width < 1 || height < 1)
        return {};

    float scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    if (component != nullptr)
    {
        scale *= juce::Component::getApproximateScaleFactorForComponent (component);
        if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (
                component->getScreenPosition()))
            scale *= (float) display->scale;
    }
    scale = juce::jlimit (1.0f, 4.0f, scale);

    const int targetWidth = (int) ((float) width * scale);
    const int targetHeight = (int) ((float) height * scale);
    auto image = source.createCopy();
    while (image.getWidth() > 2 * targetWidth || image.getHeight() > 2 * targetHeight)
        image = image.rescaled (std::max (targetWidth, image.getWidth() / 2),
                                std::max (targetHeight, image.getHeight() / 2), juce::Graphics::mediumResamplingQuality);
    if (image.getWidth() != targetWidth || image.getHeight() != targetHeight)
        image = image.rescaled (targetWidth, targetHeight, juce::Graphics::mediumResamplingQuality);
    return image;
}
