// Pictures of the two panels with live data from the demo clip, for a person
// to look at (build/screenshots/). Asserts only that something was drawn.

#include "tests/ui/support/UiTestRig.h"
#include "ui/compressor/VisualCompressorComponent.h"
#include "ui/noise_reduction/SpectrumVisualizer.h"

namespace
{
class PanelScreenshots : public uitest::ProcessorFixture
{
protected:
    /** Runs the clip in 60 ms steps, calling step after each. */
    template <typename Step>
    void runLive (double seconds, Step&& step)
    {
        for (double t = 0.0; t < seconds; t += 0.06)
        {
            processSeconds (0.06);
            step();
        }
    }
};
} // namespace

TEST_F (PanelScreenshots, NoiseReductionSpectrum)
{
    auto& state = shared().noiseReductionState;
    NoiseReduction::SpectrumVisualizer display (&state);
    display.stopTimer();
    display.setBounds (0, 0, 228, 192);
    display.addSource (&state.inputSpectrumFifo);
    display.addSource (&state.outputSpectrumFifo);
    runLive (4.0, [&] { display.refresh(); });
    EXPECT_TRUE (uitest::hasContent (uitest::snapshot (display)));
    uitest::saveScreenshot (display, "noise_reduction_spectrum");
}

TEST_F (PanelScreenshots, CompressorCurve)
{
    VisualCompressorComponent display (&shared().compressorState);
    display.setBounds (0, 0, 226, 190);
    runLive (6.0, [&] { display.updateFromProcessor(); });
    EXPECT_TRUE (uitest::hasContent (uitest::snapshot (display)));
    uitest::saveScreenshot (display, "compressor_curve_automatic");

    setParameter ("compressor_static", 1.0f);
    display.thresholdControl.setVisible (true);
    runLive (1.0, [&] { display.updateFromProcessor(); });
    uitest::saveScreenshot (display, "compressor_curve_static");
}
