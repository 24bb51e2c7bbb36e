/*
 * Computes and paints the equaliser's combined magnitude response. resized builds a log-spaced
 * frequency grid for the current width and sizes one magnitude array per band. updateFromProcessor
 * runs on each tick: it copies every band whose published coefficients are new, evaluates its
 * magnitude below Nyquist, and rebuilds the drawn paths only when a band or the dB range changed.
 * rebuildCurve multiplies the bands together and thins the points into a stroke path and a filled
 * area, which paint draws under the gain grid and frequency labels. The lock and the isPainting
 * and isResizing flags keep an update out while the arrays are resized or drawn.
 */
#include "ui/equaliser/GainCurveComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::array<float, 5> labelFrequencies { 100.0f, 300.0f, 1000.0f, 3000.0f, 10000.0f };

/** A label number: whole numbers without a decimal point, others with up to six
    significant digits and no trailing zeros. */
juce::String labelNumber (double value)
{
    // Whole values print without a point, so 12.0 gives "12" and -6.0 gives "-6".
    if (value == std::floor (value) && std::abs (value) < 1.0e9)
        return juce::String ((juce::int64) value);
    // Trailing zeros and then a bare point are trimmed, so 2.5 gives "2.5".
    return juce::String (value, 6, false).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// std::round takes halves away from zero, so -2.5 gives -3.
double roundHalfAwayFromZero (double v) noexcept { return std::round (v); }
} // namespace

GainCurveComponent::GainCurveComponent (AutoEQState& state) : SpectralViewComponent (state)
{
    setOpaque (true);
}

GainCurveComponent::~GainCurveComponent() = default;

void GainCurveComponent::makeFrequencyGrid (int width, float minFrequency, std::vector<double>& grid)
{
    grid.clear();
    if (width <= 0)
        return;

    // The column step is 1 px in the left third, 0.5 px in the middle third and 0.25 px in the
    // right third, so the grid is denser at high frequencies.
    const int t1 = width / 3;
    const int t2 = (2 * width) / 3;
    const auto w = (float) width;
    float s = 0.0f, step = 1.0f;
    do
    {
        if (s > (float) t1)
            step = 0.5f;
        if (s > (float) t2)
            step = 0.25f;
        // Each entry is minFrequency times 2 to the power (s / width * octavesAcrossWidth). The
        // entries rise monotonically, and samplesBelowNyquist relies on that order.
        grid.push_back ((double) (minFrequency * std::exp (std::log (2.0f) * (s / w * SpectralAxes::octavesAcrossWidth))));
        s += step;
    } while (s < w);
}

void GainCurveComponent::resized()
{
    // While this is set, updateFromProcessor skips its tick instead of reading arrays being
    // resized.
    isResizing = true;
    {
        const juce::ScopedLock sl (lock);
        rebuildFrequencyGrid();
    }
    isResizing = false;
}

void GainCurveComponent::rebuildFrequencyGrid()
{
    makeFrequencyGrid (getWidth(), minFrequency, frequencies);

    const auto numBands = (size_t) eqState.numCoefficientBands;
    bandMagnitudes.resize (numBands);
    // A band nobody has evaluated yet leaves the curve flat rather than at the bottom edge.
    for (auto& magnitudes : bandMagnitudes)
        magnitudes.resize (frequencies.size(), 1.0);
    // resize keeps the values already there and fills only new entries with unity.
    combinedMagnitudes.resize (frequencies.size(), 1.0);

    curvePath.preallocateSpace (1500);
    fillPath.preallocateSpace (1500);

    // The kept magnitudes belong to the old grid's frequencies: evaluate every
    // band afresh at the next update so the curve matches the new width.
    recomputeAllBands = true;
}

size_t GainCurveComponent::samplesBelowNyquist (double sampleRate) const noexcept
{
    // The response repeats above half the rate; the filters cannot act there.
    const auto end = std::upper_bound (frequencies.begin(), frequencies.end(), 0.5 * sampleRate);
    return (size_t) std::distance (frequencies.begin(), end);
}

bool GainCurveComponent::evaluateBand (int band, double sampleRate)
{
    CoefficientMailbox::Set set;
    std::uint64_t ticket = 0;
    // A failed read leaves the band's shown values and ticket unchanged.
    if (! eqState.publishedCoefficients[(size_t) band].read (set, &ticket))
        return false;

    copiedCoefficients = std::array<float, 6> { set[0], set[1], set[2], 1.0f, set[3], set[4] };
    // Storing the ticket keeps this band from being re-read until a newer set is published.
    shownTickets[(size_t) band] = ticket;

    if (onCoefficientsCopied)
        onCoefficientsCopied (band);

    auto& magnitudes = bandMagnitudes[(size_t) band];
    copiedCoefficients.getMagnitudeForFrequencyArray (frequencies.data(), magnitudes.data(), evaluatedSamples, sampleRate);
    // Entries above Nyquist are set to unity, so they leave the product unchanged.
    std::fill (magnitudes.begin() + (std::ptrdiff_t) evaluatedSamples, magnitudes.end(), 1.0);
    return true;
}

void GainCurveComponent::updateFromProcessor()
{
    if (isPainting || isResizing)
        return;

    const juce::ScopedLock sl (lock);

    const auto numBands = juce::jmin ((int) bandMagnitudes.size(), eqState.numCoefficientBands);

    // Nothing to draw on before the first layout: keep every request for later.
    if (frequencies.empty() || numBands == 0)
        return;

    if (frequencies.size() < 2)
    {
        // With a single grid frequency no line can be drawn: the paths are cleared, and the
        // repaint runs only if something was shown.
        if (! curvePath.isEmpty() || ! fillPath.isEmpty())
        {
            curvePath.clear();
            fillPath.clear();
            requestRepaint();
        }
        return;
    }

    const float maxDb = eqState.displayMaxDb;
    const float minDb = eqState.displayMinDb;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // exchange consumes the reset request in either mode; only automatic mode flattens the curve.
    if (eqState.displayResetRequested.exchange (false) && ! staticMode)
    {
        curvePath.clear();
        fillPath.clear();
        // This is the 0 dB row: with -24 to 24 dB over 200 px it gives y 100.
        const auto y0 = (float) SpectralAxes::toPixel (h - (0.0f - minDb) / (maxDb - minDb) * h);
        curvePath.startNewSubPath (0.0f, y0);
        curvePath.lineTo (w, y0);
        requestRepaint();
    }

    const double sampleRate = eqState.sampleRate.load();
    if (sampleRate != evaluatedSampleRate)
    {
        evaluatedSampleRate = sampleRate;
        // Magnitudes depend on the rate, so a new rate re-evaluates every band.
        recomputeAllBands = true;
    }
    // An unknown rate gives 0 evaluated samples, so bands read as unity and rebuildCurve draws
    // nothing.
    evaluatedSamples = sampleRate > 0.0 ? samplesBelowNyquist (sampleRate) : 0;

    for (int b = 0; b < numBands; ++b)
    {
        const auto index = (size_t) b;
        auto& mailbox = eqState.publishedCoefficients[index];
        auto& dirty = eqState.coefficientsDirty[index];
        // A band is evaluated when the engine marked it dirty, when all bands must be recomputed,
        // or when a newer ticket was published than the one shown.
        if (! (dirty.load() || recomputeAllBands || mailbox.latestTicket() != shownTickets[index]))
            continue;

        // Cleared before the copy: a design landing from here on marks the band again.
        dirty = false;
        if (evaluateBand (b, sampleRate))
            curveNeedsRebuild = true;
        else if (mailbox.latestTicket() != 0)
            dirty = true; // the copy lost a race with a writer: try again next tick
    }

    // A changed dB range moves every y coordinate, so the curve is rebuilt.
    if (! (lastMaxDb == maxDb))
    {
        lastMaxDb = maxDb;
        curveNeedsRebuild = true;
    }
    if (! (lastMinDb == minDb))
    {
        lastMinDb = minDb;
        curveNeedsRebuild = true;
    }

    if (curveNeedsRebuild)
    {
        curveNeedsRebuild = false;
        rebuildCurve();
    }

    // This is cleared only after a complete pass; the early returns above leave it set for a later
    // tick.
    recomputeAllBands = false;
}

void GainCurveComponent::rebuildCurve()
{
    // Starting from unity, the linear band gains multiply into the combined response.
    std::fill (combinedMagnitudes.begin(), combinedMagnitudes.end(), 1.0);
    for (const auto& magnitudes : bandMagnitudes)
        juce::FloatVectorOperations::multiply (combinedMagnitudes.data(), magnitudes.data(), (int) combinedMagnitudes.size());

    curvePath.clear();
    fillPath.clear();

    const size_t n = evaluatedSamples;
    if (n < 2)
    {
        // The paths stay empty, but the repaint still removes the curve that was shown before.
        requestRepaint();
        return;
    }

    const float minDb = eqState.displayMinDb;
    const float maxDb = eqState.displayMaxDb;
    const int width = getWidth();
    const auto h = (float) getHeight();
    const auto t1 = (float) (width / 3);
    const auto t2 = (float) ((2 * width) / 3);

    auto xAt = [this] (size_t i) { return frequencyToX ((float) frequencies[i]); };
    auto yAt = [this, minDb, maxDb] (size_t i) { return gainToY ((float) combinedMagnitudes[i], minDb, maxDb, 0.0f); };

    const float y0dB = h - (0.0f - minDb) / (maxDb - minDb) * h;

    float xPrev = xAt (0), yPrev = yAt (0);
    // The fill starts at the left edge on the 0 dB row and rises to the first point.
    fillPath.startNewSubPath (0.0f, y0dB);
    fillPath.lineTo (xPrev, yPrev);
    curvePath.startNewSubPath (xPrev, yPrev);

    // The lowest magnitude found here sets where the fill gradient ends in paint.
    minMagnitude = 1.0f;
    float dxTaken = 0.0f, dyTaken = 0.0f;
    float x = xAt (1), y = yAt (1);

    for (size_t j = 1; j + 1 < n; ++j)
    {
        const float xNext = xAt (j + 1), yNext = yAt (j + 1);
        minMagnitude = juce::jmin (minMagnitude, (float) combinedMagnitudes[j + 1]);

        const float dx = xPrev - x;
        const float dy = yPrev - y;
        // A point is kept if it is a local peak or dip, or if its step from the previous point
        // differs from the last kept step by more than the column's tolerance. Runs of equal steps
        // are therefore skipped: repeated steps of (-1, 0) give a deviation of 0.
        const bool extreme = (y > yPrev && y > yNext) || (y < yPrev && y < yNext);
        const float deviation = std::sqrt ((dy - dyTaken) * (dy - dyTaken) + (dx - dxTaken) * (dx - dxTaken));
        // The tolerance tightens from 0.05 px in the left third to 0.03 px in the middle and 0.01
        // px in the right third, where the grid is densest.
        const float threshold = x > t2 ? 0.01f : (x > t1 ? 0.03f : 0.05f);

        if (extreme || deviation > threshold)
        {
            dxTaken = dx;
            dyTaken = dy;
            curvePath.lineTo (x, y);
            fillPath.lineTo (x, y);
        }

        xPrev = x;
        yPrev = y;
        x = xNext;
        y = yNext;
    }

    // The last evaluated point is always added, whether or not it was thinned.
    curvePath.lineTo (x, y);
    fillPath.lineTo (x, y);
    // A curve cut at half the sample rate closes its area there, not at the right edge.
    fillPath.lineTo (n == frequencies.size() ? (float) (width - 1) : x, y0dB);
    fillPath.closeSubPath();

    // Rounding the corners smooths the joins between the kept points.
    curvePath = curvePath.createPathWithRoundedCorners (8.0f);
    requestRepaint();
}

void GainCurveComponent::requestRepaint()
{
    ++repaintRequests;
    repaint();
}

void GainCurveComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    // While this is set, updateFromProcessor leaves the paths alone.
    isPainting = true;

    const float maxDb = eqState.displayMaxDb;
    const float minDb = eqState.displayMinDb;
    const int w = getWidth();
    const auto h = (float) getHeight();

    const int zeroY = SpectralAxes::toPixel (h - (0.0f - minDb) / (maxDb - minDb) * h);
    const int lowY = SpectralAxes::toPixel (gainToY (minMagnitude, minDb, maxDb, 0.0f));

    const bool enabled = isEnabled();
    const juce::Colour c1 (enabled ? 0xff000f0f : 0xff0a0a0a);
    const juce::Colour c2 (enabled ? 0xff009696 : 0xff646464);
    // The vertical gradient runs from the 0 dB row to the row of the lowest magnitude, so the fill
    // deepens toward the deepest cut.
    g.setGradientFill (juce::ColourGradient (c1, (float) (w / 2), (float) zeroY, c2, (float) (w / 2), (float) lowY, false));
    g.fillPath (fillPath);

    drawGainGrid (g);
    drawFrequencyLabels (g);

    g.setColour (juce::Colour (enabled ? 0xff00ffff : 0xff646464));
    g.strokePath (curvePath, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    isPainting = false;
}

void GainCurveComponent::drawGainGrid (juce::Graphics& g)
{
    const float maxDb = eqState.displayMaxDb;
    const float minDb = eqState.displayMinDb;

    drawGainGridLine (g, 0.0f);
    // Lines are drawn every 6 dB out from 0: a range of 12 to -18 dB gives rows 0, 6, 12, -6, -12
    // and -18.
    for (float v = 6.0f; v <= maxDb; v += 6.0f)
        drawGainGridLine (g, v);
    for (float v = -6.0f; v >= minDb; v -= 6.0f)
        drawGainGridLine (g, v);
}

void GainCurveComponent::drawGainGridLine (juce::Graphics& g, float gainDb)
{
    const float maxDb = eqState.displayMaxDb;
    const float minDb = eqState.displayMinDb;
    const int h = getHeight();

    const int y = SpectralAxes::toPixel ((float) h - (gainDb - minDb) / (maxDb - minDb) * (float) h);
    // Rows within 25 px of the top or bottom are skipped, which keeps labels off the edges and the
    // frequency labels.
    if (y < 25 || y > h - 25)
        return;

    g.setColour (juce::Colour (0xff555555));
    g.drawLine (0.0f, (float) y, (float) getWidth(), (float) y, 1.0f);

    g.setColour (juce::Colour (0x66ffffff));
    g.setFont (10.0f);
    g.drawText (labelNumber (roundHalfAwayFromZero (gainDb)) + "dB", 0, y - 14, 28, 15, juce::Justification::bottomRight, true);
}

void GainCurveComponent::drawFrequencyLabels (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x66ffffff));
    g.setFont (10.0f);

    for (const float f : labelFrequencies)
    {
        // The 40 px label box is centred on the frequency's column.
        const int left = SpectralAxes::toPixel (frequencyToX (f) - 20.0f);
        // kHz values are rounded to one decimal, so 3000 gives "3kHz" and 10000 gives "10kHz";
        // lower values round to whole Hz, such as "300Hz".
        const auto text = f >= 1000.0f ? labelNumber (roundHalfAwayFromZero (f / 100.0) / 10.0) + "kHz"
                                       : labelNumber (roundHalfAwayFromZero (f)) + "Hz";
        g.drawText (text, left, 8, 40, 15, juce::Justification::centredTop, true);
    }
}
