#pragma once

/** The arithmetic behind the compressor display: its static curve, the level
    axes, the threshold handle's drag and the fading trail. Pure functions, so
    the paint and mouse code and the tests share one definition. */
namespace CompressorCurve
{
/** Output level (dB) of the soft-knee static curve for an input level (dB):
    the identity below the knee, a quadratic across it (edges included) and
    threshold + (input - threshold) / ratio above it. */
float staticCurve (float inputDb, float thresholdDb, float ratio, float kneeDb) noexcept;

/** 0 at 0 dB and above, 1 at the floor and below, linear in dB in between. */
float levelToProportion (float levelDb, float floorDb) noexcept;

/** Corners of the curve inside the knee: min(knee / 2, 5), none for knees of
    0.1 dB or less. */
int kneePointCount (float kneeDb) noexcept;

/** The whole-dB threshold under a pointer x pixels from the display's left
    edge. x is kept 15 px from the left and 25 px from the right, and the value
    truncated toward 0 dB. The display must be at least 1 px wide. */
float thresholdForPointer (int x, int displayWidth, float floorDb) noexcept;

/** Trail dot k (0 = newest) of count: its diameter in pixels, 6 for the newest
    down to 3 for the oldest. */
int trailDotDiameter (int k, int count) noexcept;

/** Alpha of the colour that follows dot k: the next (older) dot is drawn with it. */
float trailAlphaAfter (int k, int count) noexcept;

/** Grid levels and their margins: a level's lines and labels are drawn only
    when its y lies at least this far from the top and bottom edges. */
constexpr int gridMargin = 15;
} // namespace CompressorCurve
