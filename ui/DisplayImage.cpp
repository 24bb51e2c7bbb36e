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

std::vector<juce::Point<int>> rescaleSteps (juce::Point<int> sourceSize, juce::Point<int> target)
{
    std::vector<juce::Point<int>> steps;
    auto size = sourceSize;

    while (size.x > 2 * target.x || size.y > 2 * target.y)
    {
        size = { juce::jmax (target.x, size.x / 2), juce::jmax (target.y, size.y / 2) };
        steps.push_back (size);
    }

    if (size != target)
        steps.push_back (target);

    return steps;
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

    for (const auto step : rescaleSteps ({ result.getWidth(), result.getHeight() }, { targetWidth, targetHeight }))
        result = result.rescaled (step.x, step.y, juce::Graphics::mediumResamplingQuality);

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
