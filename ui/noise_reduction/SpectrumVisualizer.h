#pragma once

#include "engine/processor/BlockFifo.h"
#include "ui/noise_reduction/SpectralViewComponent.h"
#include "ui/noise_reduction/SpectrumGeometry.h"

#include <vector>

namespace NoiseReduction
{
/** Live display of the spectra before and after noise reduction.

    Every 80 ms it takes at most one frame from each registered ring (the
    audio thread is the rings' only producer, this display their only
    consumer), smooths it into its spectrum, rebuilds that spectrum's filled
    outline and repaints. The first frame of all is copied rather than blended,
    so the display does not fade in from silence when it opens; after the
    header's Reset every spectrum restarts from zeros.

    Message thread only; nothing here allocates after addSource or waits.
*/
class SpectrumVisualizer : public SpectralViewComponent, public juce::Timer
{
public:
    /** Message thread. Starts the 80 ms refresh at once. */
    explicit SpectrumVisualizer (NoiseReductionState* state);
    ~SpectrumVisualizer() override;

    /** Message thread. Registers one ring as a displayed spectrum; the first is
        drawn as the input, the second as the output. The buffers are sized from
        the ring's block length, or from the record's fixed spectrum length for a
        ring that has no blocks yet; a later frame never overruns them. */
    void addSource (BlockFifo* source);

    /** Message thread, every 80 ms: refresh, and repaint when anything changed. */
    void timerCallback() override;
    /** The refresh without the repaint: handles a display reset request, takes
        at most one frame per source and rebuilds the paths that changed. Does
        nothing while paint runs. True when a repaint is due. */
    bool refresh();

    void paint (juce::Graphics& g) override;

    /** y of the outline column at x for this display (see NoiseReduction::columnLevel). */
    float columnLevel (int x, const std::vector<float>& magnitudes, int numBins) const noexcept;
    /** Replaces path with the open outline of the spectrum at the current size. */
    void buildSpectrumPath (const std::vector<float>& magnitudes, juce::Path& path) const;
    /** Every spectrum becomes silence and every outline lies on the bottom edge. No repaint. */
    void resetSpectra();

    /** The axes as they stand now: size, levels and the analysis of the record. */
    SpectrumAxis currentAxis() const noexcept;

    bool isPainting = false;
    std::vector<BlockFifo*> sources;
    std::vector<juce::Path> spectrumPaths;
    std::vector<float> frameBuffer;
    std::vector<std::vector<float>> smoothedSpectra;
    bool restartSmoothing = true;
    float maxDb = 0.0f;
    float minDb = -85.0f;
    NoiseReductionState* noiseReductionState;

    static constexpr int refreshIntervalMs = 80;

private:
    /** Builds, rounds and closes display path i from smoothed spectrum i. */
    void makeDisplayPath (size_t index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumVisualizer)
};
} // namespace NoiseReduction
