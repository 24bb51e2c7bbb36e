#pragma once

#include "ui/equaliser/SpectralViewComponent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

/** The equaliser's combined magnitude response, computed from the coefficient
    sets the engine publishes (never re-designed from parameters) and drawn over
    the display's log-frequency and dB axes.

    Message thread only: the editor's timer calls updateFromProcessor every tick;
    paint and resized come from the framework. The audio thread never waits for it.
*/
class GainCurveComponent : public SpectralViewComponent
{
public:
    explicit GainCurveComponent (AutoEQState& state);
    ~GainCurveComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Message thread. Takes new coefficient sets, display resets and range
        changes out of the record and rebuilds the paths when something changed.
        An update with nothing to do neither rebuilds nor repaints. */
    void updateFromProcessor();

    /** Grid frequencies for a width: one per pixel in the first third, every half
        pixel in the second, every quarter pixel in the last; empty for width <= 0. */
    static void makeFrequencyGrid (int width, float minFrequency, std::vector<double>& grid);

    /** True while the equaliser is in static mode: a display reset then leaves
        the curve alone. Written by the editor before each update. */
    bool staticMode = false;

    /** Called after band b's coefficients have been copied out of the record,
        before they are evaluated; lets a test land a design at that moment. */
    std::function<void (int band)> onCoefficientsCopied;

    const juce::Path& getCurvePath() const noexcept { return curvePath; }
    const juce::Path& getFillPath() const noexcept { return fillPath; }
    float getMinMagnitude() const noexcept { return minMagnitude; }
    const std::vector<double>& getFrequencies() const noexcept { return frequencies; }
    /** How often an update or rebuild asked for a repaint: idle ticks must not. */
    int getRepaintRequests() const noexcept { return repaintRequests; }

private:
    /** With lock held. */
    void rebuildFrequencyGrid();
    /** With lock held. */
    void rebuildCurve();
    /** With lock held. Copies band b's newest set and evaluates it over the grid
        up to half the sample rate; false when the band has nothing published yet. */
    bool evaluateBand (int band, double sampleRate);
    /** Grid samples at or below half the sample rate, the only ones evaluated. */
    size_t samplesBelowNyquist (double sampleRate) const noexcept;

    void requestRepaint();

    void drawGainGrid (juce::Graphics& g);
    void drawGainGridLine (juce::Graphics& g, float gainDb);
    void drawFrequencyLabels (juce::Graphics& g);

    std::vector<double> frequencies;
    std::vector<std::vector<double>> bandMagnitudes;
    bool curveNeedsRebuild = true;
    std::vector<double> combinedMagnitudes;
    juce::Path curvePath;
    juce::Path fillPath;
    float lastMaxDb = 0.0f;
    float lastMinDb = 0.0f;
    bool recomputeAllBands = true;
    bool isPainting = false;
    bool isResizing = false;
    float minMagnitude = 1.0f;
    juce::CriticalSection lock;

    /** Ticket of the set each band's magnitudes come from: a newer ticket in the
        band's mailbox means a design this display has not shown yet, even if its
        dirty mark was cleared in between. */
    std::array<std::uint64_t, AutoEQState::maxBands> shownTickets {};
    double evaluatedSampleRate = 0.0;
    size_t evaluatedSamples = 0;
    juce::dsp::IIR::Coefficients<float> copiedCoefficients;
    int repaintRequests = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainCurveComponent)
};
