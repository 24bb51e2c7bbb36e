/*
 * Tests the spectrum display's refresh step, driven by hand against the two spectrum rings of a
 * noise reduction state. Each scenario pushes frames and may ask for a display reset, then calls
 * refresh once more. It then checks three things: whether a repaint is asked for, the first
 * smoothed value of each spectrum, and whether each outline was built. The expectations show the
 * smoothing rule: the first frame the display takes in is copied, and every later frame, even a
 * ring's first, becomes old * 0.88 + new * 0.12. A reset zeroes both spectra, and the next frame
 * is blended into those zeros.
 */
#include "ui/noise_reduction/SpectrumVisualizer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using NoiseReduction::SpectrumVisualizer;

namespace
{
/** A display on a record of its own, laid out at the editor's size. */
struct Display
{
    // Sources are added input first, so index 0 of smoothedSpectra and spectrumPaths is the input
    // ring and index 1 the output ring. The 192 pixel height is the bottom edge that
    // liesOnBottomEdge looks for.
    Display()
    {
        display.setBounds (0, 0, 228, 192);
        display.addSource (&state.inputSpectrumFifo);
        display.addSource (&state.outputSpectrumFifo);
        display.stopTimer(); // refreshed by hand
    }

    // Pushes one frame of spectrumBins equal values; the assertion fails the test if the ring has
    // no free block.
    static void pushFlat (BlockFifo& fifo, float value)
    {
        const std::vector<float> block ((size_t) NoiseReductionState::spectrumBins, value);
        ASSERT_TRUE (fifo.push (block.data()));
    }
    void pushInput (float v) { pushFlat (state.inputSpectrumFifo, v); }
    void pushOutput (float v) { pushFlat (state.outputSpectrumFifo, v); }

    NoiseReductionState state;
    SpectrumVisualizer display { &state };
};

// True only for a drawn path that is zero pixels tall and sits at y 192, the display's height: a
// silent spectrum laid flat along the bottom.
bool liesOnBottomEdge (const juce::Path& path)
{
    const auto bounds = path.getBounds();
    return ! path.isEmpty() && bounds.getHeight() == 0.0f && bounds.getY() == 192.0f;
}
} // namespace

TEST (SpectrumRefresh, Scenarios)
{
    struct Case
    {
        const char* what;
        std::function<void (Display&)> before; // state before the refresh under test
        bool repaint;
        float input, output; // first value of each smoothed spectrum afterwards
        bool inputPathDrawn, outputPathDrawn;
    };
    // Worked values: the output blended into zeros gives 0.5 * 0.12 = 0.06; an input first seen
    // after the output gives 0 * 0.88 + 1 * 0.12 = 0.12; two blended frames of 1 give 0.12 * 0.88
    // + 0.12 = 0.2256 = 1 - 0.88^2.
    const Case cases[] = {
        { "first frame on both rings: the input is copied, the output blended into zeros",
          [] (Display& d) {
              d.pushInput (1.0f);
              d.pushOutput (0.5f);
          },
          true, 1.0f, 0.12f * 0.5f, true, true },
        { "first frame on the output ring only is copied", [] (Display& d) { d.pushOutput (0.5f); }, true, 0.0f, 0.5f,
          false, true },
        { "the input's later first frame is blended",
          [] (Display& d) {
              d.pushOutput (0.5f);
              d.display.refresh();
              d.pushInput (1.0f);
          },
          true, 0.12f, 0.5f, true, true },
        { "empty rings, no reset: nothing to do", [] (Display&) {}, false, 0.0f, 0.0f, false, false },
        { "reset with empty rings: silence on the bottom edge",
          [] (Display& d) {
              d.pushInput (1.0f);
              d.display.refresh();
              d.state.displayResetRequested = true;
          },
          true, 0.0f, 0.0f, true, true },
        { "reset and a frame in one tick: the frame is blended into the zeros",
          [] (Display& d) {
              d.pushInput (1.0f);
              d.pushOutput (1.0f);
              d.display.refresh();
              d.state.displayResetRequested = true;
              d.pushInput (0.5f);
          },
          true, 0.12f * 0.5f, 0.0f, true, true },
        { "steady input approaches its level: 1 - 0.88^2 after two blended frames",
          [] (Display& d) {
              d.pushOutput (0.0f);
              d.display.refresh();
              d.pushInput (1.0f);
              d.display.refresh();
              d.pushInput (1.0f);
          },
          true, 1.0f - 0.88f * 0.88f, 0.0f, true, true },
    };

    // A fresh Display for each case, so no smoothed values, flags or queued frames carry over
    // between cases.
    for (const auto& c : cases)
    {
        Display d;
        c.before (d);
        EXPECT_EQ (d.display.refresh(), c.repaint) << c.what;
        EXPECT_NEAR (d.display.smoothedSpectra[0][0], c.input, 1.0e-6f) << c.what;
        EXPECT_NEAR (d.display.smoothedSpectra[1][0], c.output, 1.0e-6f) << c.what;
        // A path counts as drawn when it is not empty, so isEmpty must differ from the expected
        // flag.
        EXPECT_NE (d.display.spectrumPaths[0].isEmpty(), c.inputPathDrawn) << c.what;
        EXPECT_NE (d.display.spectrumPaths[1].isEmpty(), c.outputPathDrawn) << c.what;
        // Whatever happened before, every case expects the refresh to clear the reset request and
        // drain the input ring.
        EXPECT_FALSE (d.state.displayResetRequested) << c.what;
        EXPECT_EQ (d.state.inputSpectrumFifo.getNumAvailable(), 0) << c.what;
    }
}

TEST (SpectrumRefresh, ResetLeavesClosedOutlinesOnTheBottomEdge)
{
    Display d;
    d.pushInput (1.0f);
    d.pushOutput (0.5f);
    d.display.refresh();
    d.state.displayResetRequested = true;
    ASSERT_TRUE (d.display.refresh());
    for (const auto& path : d.display.spectrumPaths)
    {
        EXPECT_TRUE (liesOnBottomEdge (path));
        juce::Path::Iterator it (path);
        bool closed = false;
        // Keeps only the type of the last element, so closed is true only when the outline ends
        // with closePath.
        while (it.next())
            closed = it.elementType == juce::Path::Iterator::closePath;
        EXPECT_TRUE (closed);
    }
}

// While isPainting is set, refresh is expected to do nothing: no repaint, the frame stays queued,
// the reset request stays pending and no path is built. Clearing the flag lets the next refresh
// serve the reset.
TEST (SpectrumRefresh, SkippedWhilePainting)
{
    Display d;
    d.pushInput (1.0f);
    d.state.displayResetRequested = true;
    d.display.isPainting = true;
    EXPECT_FALSE (d.display.refresh());
    EXPECT_EQ (d.state.inputSpectrumFifo.getNumAvailable(), 1);
    EXPECT_TRUE (d.state.displayResetRequested);
    EXPECT_TRUE (d.display.spectrumPaths[0].isEmpty());

    d.display.isPainting = false;
    EXPECT_TRUE (d.display.refresh());
    EXPECT_FALSE (d.state.displayResetRequested);
}

TEST (SpectrumRefresh, OneFramePerTickAndTheReadIndexWraps)
{
    Display d;
    auto& ring = d.state.inputSpectrumFifo;
    d.pushInput (1.0f);
    d.display.refresh();
    ASSERT_EQ (ring.getNumAvailable(), 0); // read from the last of the ring's two blocks
    d.pushInput (0.0f);
    EXPECT_FALSE (ring.push (std::vector<float> (334, 2.0f).data())) << "a ring of two holds one frame";
    d.display.refresh();
    EXPECT_EQ (ring.getNumAvailable(), 0); // read again from the first block: the index wrapped
    // The copied 1 blended with the second frame of zeros: 1 * 0.88 + 0 * 0.12 = 0.88.
    EXPECT_NEAR (d.display.smoothedSpectra[0][0], 0.88f, 1.0e-6f);
}

TEST (SpectrumRefresh, BuffersComeFromTheFixedSpectrumLength)
{
    // A ring that has not been set up yet, and one set up with longer blocks later.
    NoiseReductionState state;
    BlockFifo unprepared;
    // The display is built before any source is added. Its buffers are expected to be sized from
    // spectrumBins, not from a ring's block length, because the first ring here has no blocks yet.
    SpectrumVisualizer display (&state);
    display.stopTimer();
    display.setBounds (0, 0, 228, 192);
    display.addSource (&unprepared);
    display.addSource (&state.outputSpectrumFifo);
    EXPECT_EQ (display.frameBuffer.size(), (size_t) NoiseReductionState::spectrumBins);
    EXPECT_EQ (display.smoothedSpectra[0].size(), (size_t) NoiseReductionState::spectrumBins);

    // The ring is later given blocks twice as long. The buffers keep their size, and the first
    // frame is still copied, so the last smoothed bin equals 0.25.
    unprepared.reset (2, 2 * NoiseReductionState::spectrumBins);
    const std::vector<float> longBlock ((size_t) (2 * NoiseReductionState::spectrumBins), 0.25f);
    ASSERT_TRUE (unprepared.push (longBlock.data()));
    EXPECT_TRUE (display.refresh());
    EXPECT_EQ (display.frameBuffer.size(), (size_t) NoiseReductionState::spectrumBins);
    EXPECT_FLOAT_EQ (display.smoothedSpectra[0].back(), 0.25f);
}
