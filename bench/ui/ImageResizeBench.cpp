// Cost of drawing images at the display's pixel density. Nothing is cached: the image and toggle
// buttons resample their source on every paint, and the module frames resize their icons, so
// these are per-paint costs on the message thread.
#include "ui/DisplayImage.h"
#include "ui/ImageResize.h"

#include <benchmark/benchmark.h>

namespace
{
juce::Image makeIcon (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.drawEllipse (image.getBounds().toFloat().reduced ((float) size * 0.1f), (float) size * 0.06f);
    return image;
}

// A 105 x 105 module icon into its 35 x 35 frame box at 100, 150 and 400 % pixel density.
void resizeModuleIcon (benchmark::State& state)
{
    const auto icon = makeIcon (105);
    const int pixels = (int) state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (resizeImageHighQuality (icon, pixels, pixels));
}
BENCHMARK (resizeModuleIcon)->Arg (35)->Arg (52)->Arg (140)->Unit (benchmark::kMicrosecond);

// A 512 x 512 button image into a 30 x 30 box at 150 %: three halvings and a final step.
void rescaleButtonImage (benchmark::State& state)
{
    const auto image = makeIcon (512);
    juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
    for (auto _ : state)
        benchmark::DoNotOptimize (rescaleImageForDisplay (image, 30, 30, nullptr));
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}
BENCHMARK (rescaleButtonImage)->Unit (benchmark::kMicrosecond);
} // namespace
