/*
 * Shows spectra as filled outlines. addSource grows three parallel lists together: rings, display
 * paths and smoothed spectra. Index i therefore ties one ring to its path and its spectrum. One
 * frame buffer, sized to the longest block, is shared by all rings. On each tick, refresh pops
 * into that buffer, blends the frame into spectrum i, and makeDisplayPath rebuilds path i through
 * buildSpectrumPath and the current axis. paint then fills path 0 and draws path 1 over it. A
 * reset request in the shared record zeroes every spectrum before new frames are taken.
 */
#include "ui/noise_reduction/SpectrumVisualizer.h"

#include "ui/DisabledColours.h"

#include <algorithm>

namespace NoiseReduction
{
SpectrumVisualizer::SpectrumVisualizer (NoiseReductionState* state)
    : SpectralViewComponent (state),
      noiseReductionState (state)
{
    startTimer (refreshIntervalMs);
    setOpaque (true);
}

SpectrumVisualizer::~SpectrumVisualizer()
{
    stopTimer();
}

void SpectrumVisualizer::addSource (BlockFifo* source)
{
    if (source == nullptr)
        return;

    // A ring that the engine has not set up yet has no blocks; the spectrum
    // length it will carry is fixed, so size for that instead of for nothing.
    const int blockLength = source->getBlockLength() > 0 ? source->getBlockLength() : NoiseReductionState::spectrumBins;

    sources.push_back (source);
    spectrumPaths.emplace_back();
    // A real FFT has fftSize / 2 + 1 bins, so fftSize 1024 gives 513 bins and reserves space for 3
    // * 516 = 1548 path coordinates.
    const int numBins = (int) (moduleState->fftSize * 0.5f + 1.0f);
    spectrumPaths.back().preallocateSpace (3 * (numBins + 3));
    // The buffer only grows: after rings of 513 and 257 values it stays at 513, so no later pop
    // into it is cut short.
    frameBuffer.resize (std::max (frameBuffer.size(), (size_t) blockLength), 0.0f);
    smoothedSpectra.emplace_back ((size_t) blockLength, 0.0f);
}

void SpectrumVisualizer::timerCallback()
{
    if (refresh())
        repaint();
}

bool SpectrumVisualizer::refresh()
{
    if (isPainting)
        return false;

    bool changed = false;
    if (noiseReductionState->displayResetRequested)
    {
        noiseReductionState->displayResetRequested = false;
        resetSpectra();
        changed = true;
    }

    for (size_t i = 0; i < sources.size() && i < spectrumPaths.size(); ++i)
    {
        // When a ring has no new frame, spectrum i and its path stay as they were.
        if (! sources[i]->pop (frameBuffer.data(), (int) frameBuffer.size()))
            continue;

        // The blend below, worked through: with a = 0.25, a new value of 8 and an old value of 4
        // give 0.25 * 8 + 0.75 * 4 = 5. With a = 1 the display shows raw frames.
        const float a = moduleState->displaySmoothing;
        auto& smoothed = smoothedSpectra[i];
        if (restartSmoothing)
        {
            std::copy_n (frameBuffer.begin(), smoothed.size(), smoothed.begin());
        }
        else
        {
            // One-pole smoothing of the linear magnitudes: y = a x + (1 - a) y.
            for (size_t k = 0; k < smoothed.size(); ++k)
                smoothed[k] = (float) ((double) (a * frameBuffer[k]) + (1.0 - (double) a) * (double) smoothed[k]);
        }
        // This is cleared after the first popped frame, whichever source gave it.
        restartSmoothing = false;
        makeDisplayPath (i);
        changed = true;
    }
    return changed;
}

void SpectrumVisualizer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    drawFrequencyLabels (g);
    isPainting = true;

    // The width is halved as an integer first, so width 301 puts the centre at x = 150.
    const juce::Point<float> centre ((float) (getWidth() / 2), (float) (getHeight() / 3));
    // The radius point is (height, width): a gradient that never quite reaches
    // its outer colour inside the display.
    const juce::Point<float> radiusPoint ((float) getHeight(), (float) getWidth());
    const bool enabled = isEnabled();

    if (! spectrumPaths.empty())
    {
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0x40ffffff), centre, juce::Colour (0x38323232), radiusPoint, true));
        g.fillPath (spectrumPaths[0]);
    }
    if (spectrumPaths.size() > 1)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (enabled ? 0xff00ffff : 0xff646464), centre,
                                                 juce::Colour (enabled ? 0xff001919 : 0xff0f0f0f), radiusPoint, true));
        g.fillPath (spectrumPaths[1]);
    }

    g.setColour (isEnabled() ? panelOutlineColour : dimmedOutlineColour (panelOutlineColour));
    // The half-pixel offset centres the 2 px stroke on the edge. std::max keeps a zero-sized
    // component from giving a width of -1.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (0, getWidth() - 1), (float) std::max (0, getHeight() - 1),
                            3.0f, 2.0f);
    isPainting = false;
}

SpectrumAxis SpectrumVisualizer::currentAxis() const noexcept
{
    SpectrumAxis axis;
    axis.width = getWidth();
    axis.height = getHeight();
    axis.pixelStep = pixelStep;
    axis.minFrequency = minFrequency;
    axis.minDb = minDb;
    axis.maxDb = maxDb;
    axis.sampleRate = moduleState->sampleRate;
    axis.fftSize = moduleState->fftSize;
    return axis;
}

float SpectrumVisualizer::columnLevel (int x, const std::vector<float>& magnitudes, int numBins) const noexcept
{
    return NoiseReduction::columnLevel (currentAxis(), x, magnitudes.data(), (int) magnitudes.size(), numBins);
}

void SpectrumVisualizer::buildSpectrumPath (const std::vector<float>& magnitudes, juce::Path& path) const
{
    // An empty spectrum gives an empty path instead of an outline.
    if (magnitudes.empty())
    {
        path.clear();
        return;
    }
    buildSpectrumOutline (currentAxis(), magnitudes.data(), (int) magnitudes.size(), path);
}

void SpectrumVisualizer::resetSpectra()
{
    // restartSmoothing is not set again here, so frames after a reset blend up from these zeros.
    for (size_t i = 0; i < smoothedSpectra.size() && i < spectrumPaths.size(); ++i)
    {
        std::fill (smoothedSpectra[i].begin(), smoothedSpectra[i].end(), 0.0f);
        makeDisplayPath (i);
    }
}

void SpectrumVisualizer::makeDisplayPath (size_t index)
{
    auto& path = spectrumPaths[index];
    buildSpectrumPath (smoothedSpectra[index], path);
    // Rounding works on the open outline; closing it afterwards lets fillPath fill the area under
    // it. For example, a pixelStep of 5 rounds the corners with radius 3.
    path = path.createPathWithRoundedCorners ((float) (pixelStep - 2));
    path.closeSubPath();
}
} // namespace NoiseReduction
