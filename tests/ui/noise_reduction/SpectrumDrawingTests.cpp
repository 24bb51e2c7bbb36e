/*
 * Tests the pixels that NoiseReduction::SpectrumVisualizer paints. Flat blocks are pushed into the
 * input and output FIFOs, the display is refreshed by hand with its timer stopped, and snapshots
 * are sampled at fixed points. With the module enabled, the input fill is grey and the output fill
 * is coloured. When an ancestor is disabled, the output fill and the outline turn grey and the
 * input fill stays the same. With no sources the background is black.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/noise_reduction/SpectrumVisualizer.h"

#include <vector>

using NoiseReduction::SpectrumVisualizer;

namespace
{
void pushFlat (BlockFifo& fifo, float value)
{
    // One full block of spectrumBins equal magnitudes, so every bin sits at the same level.
    const std::vector<float> block ((size_t) NoiseReductionState::spectrumBins, value);
    fifo.push (block.data());
}

bool isGrey (juce::Colour c, int tolerance = 3)
{
    // A colour counts as grey when red, green and blue differ pairwise by no more than the
    // tolerance.
    return std::abs (c.getRed() - c.getGreen()) <= tolerance && std::abs (c.getGreen() - c.getBlue()) <= tolerance;
}
} // namespace

TEST (SpectrumDrawing, FillsAndOutlineDimWithTheModule)
{
    // Input at -20 dB and output at -60 dB: around 566 Hz (x = 114) the input
    // reaches y = 13 and the output y = 104 after the tilt.
    NoiseReductionState state;
    // A parent component is needed so that disabling it dims the display as an ancestor would.
    juce::Component frame;
    SpectrumVisualizer display (&state);
    display.stopTimer();
    frame.setBounds (0, 0, 228, 192);
    frame.addAndMakeVisible (display);
    display.setBounds (0, 0, 228, 192);
    display.addSource (&state.inputSpectrumFifo);
    display.addSource (&state.outputSpectrumFifo);
    pushFlat (state.inputSpectrumFifo, 0.1f);
    // 0.001 is the -60 dB output level used in the comment above.
    pushFlat (state.outputSpectrumFifo, 0.001f);
    display.refresh();
    for (int i = 0; i < 60; ++i) // let the output settle from its blended start
    {
        pushFlat (state.outputSpectrumFifo, 0.001f);
        display.refresh();
    }

    const auto enabled = uitest::snapshot (display);
    frame.setEnabled (false);
    const auto disabled = uitest::snapshot (display);

    // At y = 60 the input fill (top at 13) covers the pixel but the output fill (top at 104) does
    // not.
    const auto inputOnly = uitest::pixel (enabled, 114, 60);
    EXPECT_TRUE (isGrey (inputOnly)) << inputOnly.toDisplayString (true);
    EXPECT_GT (inputOnly.getRed(), 0x10);
    EXPECT_TRUE (uitest::near (inputOnly, uitest::pixel (disabled, 114, 60), 1)) << "the input area never dims";

    // At y = 150 both fills overlap, and the output colour is expected on top: red near zero,
    // green clearly lit, blue close to green.
    const auto output = uitest::pixel (enabled, 114, 150);
    EXPECT_LT (output.getRed(), 8) << output.toDisplayString (true);
    EXPECT_GT (output.getGreen(), 0x60);
    EXPECT_NEAR (output.getGreen(), output.getBlue(), 2);
    const auto dimmedOutput = uitest::pixel (disabled, 114, 150);
    EXPECT_TRUE (isGrey (dimmedOutput)) << dimmedOutput.toDisplayString (true);
    EXPECT_GT (dimmedOutput.getRed(), 0x20);

    EXPECT_TRUE (uitest::near (uitest::pixel (enabled, 0, 96), juce::Colour (0xffb4b4b4), 2));
    EXPECT_TRUE (uitest::near (uitest::pixel (disabled, 0, 96), juce::Colour (0xff787878), 2));
    // Black above the spectra, left of the labels.
    EXPECT_TRUE (
        uitest::near (uitest::pixel (enabled, 6, 20), juce::Colours::black, 2)); // above the input at 62 Hz (y 31)
}

TEST (SpectrumDrawing, PaintWithoutBothSourcesDrawsWhatItHas)
{
    NoiseReductionState state;
    SpectrumVisualizer display (&state);
    display.setBounds (0, 0, 228, 192);
    const auto empty = uitest::snapshot (display);
    // With no source added, the pixel that the fills cover in the other test stays black.
    EXPECT_TRUE (uitest::near (uitest::pixel (empty, 114, 150), juce::Colours::black, 1));

    display.addSource (&state.inputSpectrumFifo);
    pushFlat (state.inputSpectrumFifo, 0.1f);
    display.refresh();
    const auto inputOnly = uitest::snapshot (display);
    EXPECT_TRUE (isGrey (uitest::pixel (inputOnly, 114, 150)));
    EXPECT_GT (uitest::pixel (inputOnly, 114, 150).getRed(), 0x10);
}
