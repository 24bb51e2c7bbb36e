/*
 * Tests the free functions of CompressorCurve: the soft-knee static curve, the number of points
 * drawn in the knee, mapping a level to a display proportion, turning a pointer x into a
 * whole-decibel threshold, and trail-dot size and alpha. Each test checks a table of inputs
 * against expected outputs in a loop, printing the case on failure.
 */
#include "ui/compressor/CompressorCurve.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace CompressorCurve;

TEST (CompressorCurve, StaticCurvePieces)
{
    // Threshold -20 dB, ratio 4, knee 10 dB: the knee spans -25 .. -15 dB.
    struct Case
    {
        const char* what;
        float input;
        float ratio;
        float expected;
    };
    const Case cases[] = {
        { "below the knee", -30.0f, 4.0f, -30.0f },
        { "just below the knee", -25.001f, 4.0f, -25.001f },
        { "lower knee edge", -25.0f, 4.0f, -25.0f },
        { "threshold: T + (1/R - 1) K/8", -20.0f, 4.0f, -20.0f - 0.75f * 10.0f / 8.0f },
        { "upper knee edge: T + K/(2R)", -15.0f, 4.0f, -20.0f + 10.0f / 8.0f },
        { "just above the knee", -14.999f, 4.0f, -20.0f + 5.001f / 4.0f },
        { "0 dB", 0.0f, 4.0f, -15.0f },
        { "ratio 1 below", -60.0f, 1.0f, -60.0f },
        { "ratio 1 in the knee", -21.0f, 1.0f, -21.0f },
        { "ratio 1 above", -3.0f, 1.0f, -3.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (staticCurve (c.input, -20.0f, c.ratio, 10.0f), c.expected, 1.0e-4f) << c.what;

    // The knee's ends meet the neighbouring pieces without a step.
    for (const float edge : { -25.0f, -15.0f })
        EXPECT_NEAR (staticCurve (edge - 1.0e-3f, -20.0f, 3.0f, 10.0f),
                     staticCurve (edge + 1.0e-3f, -20.0f, 3.0f, 10.0f), 2.0e-3f);
}

TEST (CompressorCurve, KneePointCount)
{
    struct Case
    {
        float knee;
        int points;
    };
    // No points below 2 dB, then one per whole 2 dB of knee, capped at 5 (9 gives 4, 10 and above
    // give 5).
    for (const auto c : { Case { 0.05f, 0 }, Case { 1.9f, 0 }, Case { 2, 1 }, Case { 3, 1 }, Case { 4, 2 },
                          Case { 5, 2 }, Case { 6, 3 }, Case { 9, 4 }, Case { 10, 5 }, Case { 32, 5 }, Case { 50, 5 } })
        EXPECT_EQ (kneePointCount (c.knee), c.points) << c.knee << " dB";
}

TEST (CompressorCurve, LevelAxis)
{
    struct Case
    {
        float level;
        float proportion;
    };
    // Proportion is level divided by the -80 dB floor, clamped to 0..1: -40 gives 0.5, +6 gives 0,
    // -120 gives 1.
    for (const auto c : { Case { 6, 0 }, Case { 0, 0 }, Case { -40, 0.5f }, Case { -80, 1 }, Case { -120, 1 } })
        EXPECT_FLOAT_EQ (levelToProportion (c.level, -80.0f), c.proportion) << c.level << " dB";
}

TEST (CompressorCurve, PointerToWholeDecibels)
{
    struct Case
    {
        int width;
        int x;
        float threshold;
    };
    const Case cases[] = {
        // 15/200 lies just above 0.075 in single precision: -73.9999998 truncates to -73.
        { 200, 15, -73 },
        { 200, -30, -73 },
        { 200, 37, -65 },
        { 200, 100, -40 },
        { 200, 175, -10 },
        { 200, 400, -10 },
        // The editor's display, 226 px wide.
        { 226, 0, -74 },
        { 226, 113, -40 },
        { 226, 150, -26 },
        { 226, 226, -8 },
        // Narrower than the two margins: every x from 15 on gives width - 25.
        { 30, 20, -66 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (thresholdForPointer (c.x, c.width, -80.0f), c.threshold) << c.width << " px at x = " << c.x;
}

TEST (CompressorCurve, TrailFades)
{
    const int diameters[] = { 6, 5, 5, 5, 4, 4, 4, 3, 3, 3 };
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (trailDotDiameter (k, 10), diameters[k]) << "dot " << k;
    EXPECT_EQ (trailDotDiameter (0, 1), 6);

    // Full trail of 64: dot k >= 1 is drawn with alpha byte 130 - 2k and shrinks at 22 and 43.
    for (const int k : { 1, 21, 22, 42, 43, 63 })
        EXPECT_EQ (juce::Colour (0xff00ffff).withAlpha (trailAlphaAfter (k - 1, 64)).getAlpha(), 130 - 2 * k)
            << "dot " << k;
    EXPECT_EQ (trailDotDiameter (21, 64), 5);
    EXPECT_EQ (trailDotDiameter (22, 64), 4);
    EXPECT_EQ (trailDotDiameter (42, 64), 4);
    EXPECT_EQ (trailDotDiameter (43, 64), 3);
}
