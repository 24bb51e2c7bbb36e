/*
 * Table-driven checks of the display's pure geometry, with expected values worked from the
 * formulas. SpectralAxes maps linear gain to y on a dB range and frequency to x on a log axis of
 * 8.6 octaves above a lowest frequency, and turns floats into pixels.
 * GainCurveComponent::makeFrequencyGrid picks the frequencies the curve is evaluated at.
 * BandHandleGeometry turns drag positions and wheel steps into band settings within margins and
 * bounds.
 */
#include "ui/equaliser/GainCurveComponent.h"
#include "ui/equaliser/VisualBandControlsWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Decibels to linear amplitude, the unit gainToY takes.
float fromDb (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace

TEST (SpectralAxes, GainToYOnTheDisplayRange)
{
    // Worked row: gain 1 is 0 dB, 5 dB below the top of a 20 dB range, so y = 5 / 20 * 192 = 48.
    // +11 dB gives (5 - 11) / 20 * 192 = -57.6: values above the range are not clamped. Zero,
    // negative, NaN and infinite gains all give 192.
    struct Row { float gain; float expected; };
    // Height 192, -15 dB at the bottom, +5 dB at the top; gains without a dB value sit on the bottom edge.
    const Row rows[] = {
        { 1.0f, 48.0f }, { fromDb (5.0f), 0.0f }, { fromDb (-15.0f), 192.0f }, { fromDb (11.0f), -57.6f },
        { 0.0f, 192.0f }, { -1.0f, 192.0f }, { notANumber, 192.0f }, { inf, 192.0f },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (SpectralAxes::gainToY (row.gain, -15.0f, 5.0f, 0.0f, 192.0f), row.expected, 1.0e-3f) << "gain " << row.gain;

    // With an offset of 5 dB, gain 1 reads as +5 dB, which is the top edge.
    EXPECT_NEAR (SpectralAxes::gainToY (1.0f, -15.0f, 5.0f, 5.0f, 192.0f), 0.0f, 1.0e-3f) << "offset is added in dB";
}

TEST (SpectralAxes, FrequencyToXOnTheLogAxis)
{
    struct Row { float frequency; float expected; };
    const float w = 228.0f;
    // x = log2 (f / 50) / 8.6 * w. 100 Hz is one octave up, giving w / 8.6. 25 Hz gives the same
    // distance negative, since it is not clamped. A near-zero frequency and NaN both give 0 rather
    // than a far-off value.
    const Row rows[] = {
        { 50.0f, 0.0f }, { 0.005f, 0.0f }, { notANumber, 0.0f }, { 25.0f, -w / 8.6f },
        { 50.0f * std::pow (2.0f, 8.6f), w }, { 100.0f, w / 8.6f },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (SpectralAxes::frequencyToX (row.frequency, 50.0f, w), row.expected, 1.0e-3f) << "frequency " << row.frequency;

    // A round trip through xToFrequency and back returns each x, fractional ones included, to
    // within 1e-3.
    for (float x : { 0.0f, 13.0f, 114.5f, 227.75f })
        EXPECT_NEAR (SpectralAxes::frequencyToX (SpectralAxes::xToFrequency (x, 50.0f, w), 50.0f, w), x, 1.0e-3f);
}

TEST (SpectralAxes, PixelsDropTheFractionAndNeverOverflow)
{
    // toPixel truncates toward zero, as the -3.7 row shows. NaN becomes 0, and infinities saturate
    // at plus or minus one million instead of overflowing an int.
    EXPECT_EQ (SpectralAxes::toPixel (3.7f), 3);
    EXPECT_EQ (SpectralAxes::toPixel (-3.7f), -3);
    EXPECT_EQ (SpectralAxes::toPixel (notANumber), 0);
    EXPECT_EQ (SpectralAxes::toPixel (inf), 1000000);
    EXPECT_EQ (SpectralAxes::toPixel (-inf), -1000000);
}

TEST (GainCurveGrid, DensityGrowsByThirdsAndEachFrequencyMapsBackToItsPosition)
{
    std::vector<double> grid;
    GainCurveComponent::makeFrequencyGrid (228, 50.0f, grid);
    // Trace of the step rule for width 228, whose thirds are at 76 and 152. Whole-pixel steps run
    // from 0 to 77 (78 samples), half steps up to 152.5 (151 samples), then quarter steps up to
    // 227.75 (301 samples), for 530 in all.
    ASSERT_EQ (grid.size(), 530u);
    EXPECT_DOUBLE_EQ (grid.front(), 50.0);
    EXPECT_NEAR (grid.back(), 19270.0, 10.0);

    // Positions: every pixel up to a third, then halves, then quarters.
    std::vector<float> positions;
    for (auto f : grid)
        positions.push_back (SpectralAxes::frequencyToX ((float) f, 50.0f, 228.0f));
    for (size_t i = 1; i < positions.size(); ++i)
    {
        const float step = positions[i] - positions[i - 1];
        // Rounding the previous position to a quarter pixel keeps float error near 76 or 152 from
        // choosing the wrong expected step.
        const float previous = std::round (positions[i - 1] * 4.0f) / 4.0f;
        const float expected = previous > 152.0f ? 0.25f : (previous > 76.0f ? 0.5f : 1.0f);
        EXPECT_NEAR (step, expected, 2.0e-3f) << "sample " << i;
    }

    // The same vector is reused, so each call must replace its contents. A one-pixel width yields
    // only the lowest frequency; zero and negative widths yield nothing.
    GainCurveComponent::makeFrequencyGrid (1, 50.0f, grid);
    ASSERT_EQ (grid.size(), 1u);
    EXPECT_DOUBLE_EQ (grid[0], 50.0);

    GainCurveComponent::makeFrequencyGrid (0, 50.0f, grid);
    EXPECT_TRUE (grid.empty());
    GainCurveComponent::makeFrequencyGrid (-4, 50.0f, grid);
    EXPECT_TRUE (grid.empty());
}

TEST (BandHandleGeometry, DragPositionsBecomeBandSettingsWithinTheMargins)
{
    // Display 200 x 100, 50 Hz at the left edge, -15 to 5 dB. x 100 is 4.3 octaves, giving 50 *
    // 2^4.3 = 984.9 Hz, and y 50 is halfway, giving -5 dB. x is held within 5 to 195 and y within
    // 5 to 85. So y 200 gives 5 - 0.85 * 20 = -12 dB, and y -10 gives 5 - 0.05 * 20 = 4 dB.
    struct Row { int x, y; float frequency, gainDb; };
    // 200 x 100 display, -15 .. 5 dB.
    const Row rows[] = {
        { 100, 50, 984.9f, -5.0f },                                   // 50 * 2^4.3
        { 0, 50, 50.0f * std::pow (2.0f, 8.6f * 5.0f / 200.0f), -5.0f }, // left margin: 58 Hz
        { 100, 200, 984.9f, -12.0f },                                 // bottom margin 15 px: never -15 dB
        { 300, -10, 50.0f * std::pow (2.0f, 8.6f * 195.0f / 200.0f), 4.0f },
        { 5, 5, 50.0f * std::pow (2.0f, 8.6f * 5.0f / 200.0f), 4.0f },
    };
    for (const auto& row : rows)
    {
        const auto t = BandHandleGeometry::dragTarget (row.x, row.y, 200, 100, 50.0f, -15.0f, 5.0f);
        EXPECT_NEAR (t.frequency, row.frequency, 0.05f) << row.x << ", " << row.y;
        EXPECT_NEAR (t.gainDb, row.gainDb, 1.0e-4f) << row.x << ", " << row.y;
    }
}

TEST (BandHandleGeometry, WheelMovesQTwoUnitsPerStepWithinItsBounds)
{
    // Each wheel unit moves Q by 2, so 0.7 + 2 * 0.5 = 1.7. The result is capped at the given
    // maximum. A downward step to -1.3 stops at 0.5 whatever the maximum is.
    EXPECT_NEAR (BandHandleGeometry::wheelQuality (0.7f, 0.5f, 8.0f), 1.7f, 1.0e-6f);
    EXPECT_EQ (BandHandleGeometry::wheelQuality (0.7f, 0.5f, 1.0f), 1.0f);
    EXPECT_EQ (BandHandleGeometry::wheelQuality (0.7f, -1.0f, 8.0f), 0.5f);
    EXPECT_EQ (BandHandleGeometry::wheelQuality (0.7f, -1.0f, 1.0f), 0.5f);
}
