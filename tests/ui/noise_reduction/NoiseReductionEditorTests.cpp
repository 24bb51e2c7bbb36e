/*
 * Tests NoiseReductionEditor: the layout of its spectrum display and reduction knob at several
 * sizes, and which FIFOs the display reads and in what order. It also checks the knob's caption,
 * tooltip, dB suffix and parameter binding. A final test opens the editor before the processor is
 * prepared, then feeds noise blocks and refreshes the display by hand to prove live spectra
 * appear.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/noise_reduction/NoiseReductionEditor.h"

namespace
{
class NoiseReductionEditorTest : public uitest::ProcessorFixture
{
protected:
    // The base fixture is built before this member, so the processor exists when the editor takes
    // its state.
    NoiseReductionEditor editor { &processor.sharedState.noiseReductionState };
};
} // namespace

TEST_F (NoiseReductionEditorTest, Layout)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> display, knob;
    };
    // The knob x is (w - 60) / 2 truncated toward zero: 236 gives 88, 57 gives -1 from -1.5, 59
    // gives 0 from -0.5, and 8 gives -26. The display keeps a 4 px inset, so its width is w - 8.
    const Case cases[] = {
        // The module frame's content size in the 1028 x 400 editor: the knob overhangs by 8 px.
        { 236, 273, { 4, 4, 228, 192 }, { 88, 221, 60, 60 } }, { 236, 289, { 4, 4, 228, 192 }, { 88, 229, 60, 60 } },
        { 236, 290, { 4, 4, 228, 192 }, { 88, 230, 60, 60 } }, { 236, 100, { 4, 4, 228, 92 }, { 88, 70, 60, 60 } },
        { 57, 273, { 4, 4, 49, 192 }, { -1, 221, 60, 60 } },   { 59, 273, { 4, 4, 51, 192 }, { 0, 221, 60, 60 } },
        { 8, 273, { 4, 4, 0, 192 }, { -26, 221, 60, 60 } },
    };
    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        EXPECT_EQ (editor.spectrumVisualizer.getBounds(), c.display) << c.width << " x " << c.height;
        EXPECT_EQ (editor.reductionKnob.getBounds(), c.knob) << c.width << " x " << c.height;
    }
    editor.setSize (236, 273);
    // The caption sits 22 px above the knob and is a child of the editor, not of the knob.
    EXPECT_EQ (editor.reductionKnob.captionLabel.getBounds(), juce::Rectangle<int> (88, 199, 60, 22));
    EXPECT_EQ (editor.reductionKnob.captionLabel.getParentComponent(), &editor);
}

TEST_F (NoiseReductionEditorTest, ShowsInputThenOutputAndBindsTheKnob)
{
    auto& state = shared().noiseReductionState;
    // Input comes first, so it is drawn before the output.
    ASSERT_EQ (editor.spectrumVisualizer.sources.size(), 2u);
    EXPECT_EQ (editor.spectrumVisualizer.sources[0], &state.inputSpectrumFifo);
    EXPECT_EQ (editor.spectrumVisualizer.sources[1], &state.outputSpectrumFifo);
    EXPECT_EQ (editor.spectrumVisualizer.getTimerInterval(), 80);

    EXPECT_EQ (editor.reductionKnob.captionLabel.getText(), "Reduction");
    EXPECT_EQ (editor.reductionKnob.getTooltip(), "Set the amount of applied Noise Reduction");
    EXPECT_EQ (editor.reductionKnob.getTextValueSuffix(), "dB");
    setParameter ("noise_reduction", 20.0f);
    uitest::pump (50);
    EXPECT_DOUBLE_EQ (editor.reductionKnob.getValue(), 20.0);
}

/** The editor opened on a processor that the host has not prepared yet, then
    prepared and fed: it shows the live spectra. */
TEST (NoiseReductionEditorLifecycle, OpenedBeforePreparationThenFed)
{
    Quelmira2AudioProcessor processor;
    NoiseReductionEditor editor (&processor.sharedState.noiseReductionState);
    editor.setSize (236, 273);
    auto& display = editor.spectrumVisualizer;
    // The timer is stopped so only the explicit refresh calls below update the display.
    display.stopTimer();
    // With the processor not yet prepared, refresh reports no new frame.
    EXPECT_FALSE (display.refresh());

    processor.setPlayConfigDetails (2, 2, 44100.0, 480);
    processor.prepareToPlay (44100.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    // A fixed seed gives the same noise on every run. Its samples lie within ±0.1.
    juce::Random random (7);
    int frames = 0;
    // 200 blocks of 480 samples at 44.1 kHz are about 2.2 s of audio. One refresh per block counts
    // the frames that actually arrived.
    for (int block = 0; block < 200; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                buffer.setSample (c, i, 0.2f * (random.nextFloat() - 0.5f));
        processor.processBlock (buffer, midi);
        if (display.refresh())
            ++frames;
    }
    processor.releaseResources();

    EXPECT_GT (frames, 10);
    // White noise fills the input area well above the bottom edge.
    EXPECT_LT (display.spectrumPaths[0].getBounds().getY(), 150.0f);
    EXPECT_FALSE (display.spectrumPaths[1].isEmpty());
    EXPECT_TRUE (uitest::hasContent (uitest::snapshot (editor)));
}
