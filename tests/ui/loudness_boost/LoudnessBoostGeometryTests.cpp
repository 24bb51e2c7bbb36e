#include "ui/loudness_boost/LimiterEditorLayout.h"
#include "ui/loudness_boost/LoudnessHistoryGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace LoudnessHistoryGeometry;

TEST (LoudnessHistoryGeometry, LoudnessMapsLinearlyOntoThe33dBScale)
{
    struct Row
    {
        float loudness;
        int height;
        int y;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Row rows[] = {
        {-3.0f, 100, 0},   {0.0f, 100, 0},     {-13.0f, 100, 30},  {-18.0f, 100, 45}, {-23.0f, 100, 60},
        {-30.0f, 100, 81}, {-36.0f, 100, 100}, {-80.0f, 100, 100}, {-inf, 100, 100},  {inf, 100, 0},
        {nan, 100, 100},   {-18.0f, 0, 0},     {-18.0f, 192, 87},  {-19.5f, 33, 16},
    };
    for (const auto& row : rows)
        EXPECT_EQ (loudnessToY (row.loudness, row.height), row.y) << row.loudness << " dB at height " << row.height;
}

TEST (LoudnessHistoryGeometry, DragSetsWholeDecibelsTruncatedTowardZeroAndClamped)
{
    struct Row
    {
        int y;
        float target;
    };
    // Height 100: y 45 is -17.85 dB, which truncates to -17, not -18.
    const Row rows[] = {
        {45, -17.0f},
        {46, -18.0f},
        {50, -19.0f},
        {34, -14.0f},
        {66, -24.0f},
        {33, -13.0f},
        {67, -25.0f},
        {0, -13.0f},
        {-40, -13.0f},
        {100, -25.0f},
        {130, -25.0f},
        {std::numeric_limits<int>::max(), -25.0f},
        {std::numeric_limits<int>::min(), -13.0f},
    };
    for (const auto& row : rows)
        EXPECT_EQ (targetFromY (row.y, 100), row.target) << "y " << row.y;

    // With no height there is no scale; the result stays in range rather than undefined.
    EXPECT_GE (targetFromY (0, 0), lowestDraggedTarget);
    EXPECT_LE (targetFromY (0, 0), highestDraggedTarget);
}

TEST (LoudnessHistoryGeometry, PointerWithinFourPixelsOfTheLineHovers)
{
    EXPECT_TRUE (isNearLine (45, 45));
    EXPECT_TRUE (isNearLine (41, 45));
    EXPECT_TRUE (isNearLine (49, 45));
    EXPECT_FALSE (isNearLine (40, 45));
    EXPECT_FALSE (isNearLine (50, 45));
}

TEST (LimiterEditorLayout, ChildrenAtTheSizesThePanelMeets)
{
    using R = juce::Rectangle<int>;
    struct Row
    {
        int w, h;
        R visualizer, knob, label, button;
    };
    const Row rows[] = {
        // The size the module frame gives the panel in a 1028 x 400 editor: the knob reaches
        // 7 px above its area and 7 px below the panel.
        {236, 273, {4, 4, 228, 192}, {83, 220, 70, 60}, {83, 227, 70, 36}, {159, 225, 50, 40}},
        {237, 273, {4, 4, 229, 192}, {83, 220, 70, 60}, {83, 227, 71, 36}, {160, 225, 50, 40}},
        {236, 400, {4, 4, 228, 192}, {83, 283, 70, 60}, {83, 227, 70, 163}, {159, 288, 50, 40}},
        // At most 200 px tall: no knob area, everything below the panel's bottom.
        {236, 150, {4, 4, 228, 142}, {83, 145, 70, 60}, {83, 175, 70, 0}, {159, 155, 50, 40}},
        {236, 201, {4, 4, 228, 192}, {83, 196, 70, 60}, {83, 226, 70, 0}, {159, 206, 50, 40}},
        // Narrow panels: truncation toward zero, not flooring; below 80 px the button area is the whole width.
        {69, 273, {4, 4, 61, 192}, {0, 220, 70, 60}, {0, 227, 69, 36}, {-3, 225, 50, 40}},
        {67, 273, {4, 4, 59, 192}, {-1, 220, 70, 60}, {-1, 227, 69, 36}, {-4, 225, 50, 40}},
        {50, 273, {4, 4, 42, 192}, {-10, 220, 70, 60}, {-10, 227, 70, 36}, {-12, 225, 50, 40}},
        {0, 0, {4, 4, 0, 0}, {-35, -5, 70, 60}, {-35, 25, 70, 0}, {-37, 5, 50, 40}},
    };
    for (const auto& row : rows)
    {
        const auto layout = LimiterEditorLayout::forSize (row.w, row.h);
        SCOPED_TRACE (juce::String (row.w) + " x " + juce::String (row.h));
        EXPECT_EQ (layout.visualizer, row.visualizer) << layout.visualizer.toString();
        EXPECT_EQ (layout.gainKnob, row.knob) << layout.gainKnob.toString();
        EXPECT_EQ (layout.automaticModeLabel, row.label) << layout.automaticModeLabel.toString();
        EXPECT_EQ (layout.modeButton, row.button) << layout.modeButton.toString();
    }
}
