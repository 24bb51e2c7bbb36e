#pragma once

#include <algorithm>

/** The loudness history graph's scale and hit tests, kept apart from the
    component so that paint, the mouse handlers and the tests share one copy.

    The graph is linear in dB from -36 LUFS at the bottom edge to -3 LUFS at
    the top edge (33 dB tall). All functions are pure and run on any thread.
*/
namespace LoudnessHistoryGeometry
{
constexpr float topLoudness = -3.0f;
constexpr float bottomLoudness = -36.0f;
constexpr float loudnessSpan = topLoudness - bottomLoudness;

/** The line may only be dragged to whole dB inside this range, narrower than the
    parameter's own: targets outside it make little sense for speech. */
constexpr float lowestDraggedTarget = -25.0f;
constexpr float highestDraggedTarget = -13.0f;

/** A pointer closer than this (in whole pixels) to the target line hovers it. */
constexpr int hoverDistance = 5;

/** Dots whose centre lies lower than this above the bottom edge are not drawn,
    so silence and empty entries leave no mark. */
constexpr int hiddenDotMargin = 5;

/** y (0 = top edge) of a loudness in dB LUFS on a graph of the given height.
    Quieter than -36 sits on the bottom edge and louder than -3 on the top edge;
    NaN counts as quieter than anything. */
inline int loudnessToY (float loudness, int height) noexcept
{
    const float clamped =
        loudness > topLoudness ? topLoudness : (loudness >= bottomLoudness ? loudness : bottomLoudness);
    const float fraction = (clamped - bottomLoudness) / loudnessSpan;
    return (int) ((1.0 - (double) fraction) * (double) height);
}

/** The target that a drag to pointer y sets: the loudness under the pointer
    (extrapolated beyond the graph), truncated toward zero to whole dB, then
    clamped to the dragged range. The graph must be at least one pixel tall. */
inline float targetFromY (int y, int height) noexcept
{
    const float fraction = (float) y / (float) height;
    const double loudness = (1.0 - (double) fraction) * (double) loudnessSpan + (double) bottomLoudness;
    // Far outside the graph the loudness would not fit an int (and a graph of no
    // height gives NaN); the clamp below makes any such value an end of the range.
    const double bounded = loudness > 1000.0 ? 1000.0 : (loudness >= -1000.0 ? loudness : -1000.0);
    const auto whole = (float) (int) bounded;
    return std::clamp (whole, lowestDraggedTarget, highestDraggedTarget);
}

/** Whether pointer y is close enough to the line at lineY to grab it. */
inline bool isNearLine (int y, int lineY) noexcept
{
    const int distance = y > lineY ? y - lineY : lineY - y;
    return distance < hoverDistance;
}

/** x of the dot for the entry `age` ticks old: the newest on the right edge,
    the oldest one step in from the left edge. */
inline float dotX (int age, int numPoints, int width) noexcept
{
    return (float) width - ((float) age / (float) numPoints) * (float) width;
}
} // namespace LoudnessHistoryGeometry
