#include "ui/DisplayImage.h"

float displayScaleFor (const juce::Component* component)
{
    auto& desktop = juce::Desktop::getInstance();
    float scale = desktop.getGlobalScaleFactor();

    if (component != nullptr)
    {
        scale *= juce::Component::getApproximateScaleFactorForComponent (component);

        if (const auto* display = desktop.getDisplays().getDisplayForPoint (component->getScreenPosition()))
            scale = (float) (scale * display->scale);
    }

    // Never below the logical size, never more than four pixels per logical pixel.
    return scale < 1.0f ? 1.0f : juce::jmin (scale, 4.0f);
}

juce::Image rescaleImageForDisplay (const juce::Image& source, int width, int height,
                                    const juce::Component* component)
{
    const float scale = displayScaleFor (component);
    const int targetWidth = (int) ((float) width * scale);
    const int targetHeight = (int) ((float) height * scale);

    // A box smaller than a pixel (the caller's area was smaller than its inset) has nothing to
    // show; a zero-sized image is illegal and a negative target would never end the halving.
    if (! source.isValid() || targetWidth < 1 || targetHeight < 1)
        return {};

    auto result = source.createCopy();
    constexpr auto quality = juce::Graphics::mediumResamplingQuality;

    // Each dimension halves while its half is still at least its target, else goes straight to it.
    while (result.getWidth() > 2 * targetWidth || result.getHeight() > 2 * targetHeight)
        result = result.rescaled (juce::jmax (targetWidth, result.getWidth() / 2),
                                  juce::jmax (targetHeight, result.getHeight() / 2), quality);

    if (result.getWidth() != targetWidth || result.getHeight() != targetHeight)
        result = result.rescaled (targetWidth, targetHeight, quality);

    return result;
}

void createHandlePath (juce::Path& path)
{
    path.clear();
    path.startNewSubPath (0.0f, 1.0f);
    path.lineTo (0.5f, 0.0f);
    path.lineTo (1.0f, 0.0f);
    path = path.createPathWithRoundedCorners (0.2f);
}
