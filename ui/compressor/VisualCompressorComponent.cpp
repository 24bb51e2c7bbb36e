/*
 * Keeps the compressor display's model: the curve path, a ring of recent level points and the
 * handle's position. updateFromProcessor, run on each editor tick, consumes the engine's reset and
 * change flags and rebuilds the curve only when needed. It then appends the newest level pair to
 * the trail and moves the threshold handle, and paint draws only what it left. The curve takes its
 * threshold and ratio from the engine's estimates in automatic mode and from the parameters in
 * static mode.
 */
#include "ui/compressor/VisualCompressorComponent.h"

#include "ui/compressor/CompressorCurve.h"

#include <algorithm>

VisualCompressorComponent::VisualCompressorComponent (CompressorState* state)
    : compressorState (state),
      thresholdValue (state->parameters->getRawParameterValue ("compressor_threshold")),
      ratioValue (state->parameters->getRawParameterValue ("compressor_ratio")),
      kneeValue (state->parameters->getRawParameterValue ("compressor_knee")),
      staticModeValue (state->parameters->getRawParameterValue ("compressor_static")),
      thresholdControl (state)
{
    // Seeding the whole ring makes trailCount full from the start; the component is still unsized
    // here, so the seed points take its height at construction.
    levelTrail.resize ((size_t) trailLength);
    for (int i = 0; i < trailLength; ++i)
        pushTrailPoint ({ 0.0f, (float) getHeight() });
    curvePath.preallocateSpace (96);
    addAndMakeVisible (thresholdControl);
    // The handle stays hidden until static mode shows it.
    thresholdControl.setVisible (false);
}

VisualCompressorComponent::~VisualCompressorComponent() = default;

bool VisualCompressorComponent::isAutomaticMode() const noexcept
{
    // Values below 0.5 of compressor_static count as automatic mode.
    return staticModeValue->load() < 0.5f;
}

float VisualCompressorComponent::levelToProportion (float levelDb) const noexcept
{
    return CompressorCurve::levelToProportion (levelDb, compressorState->displayFloor);
}

juce::Point<float> VisualCompressorComponent::levelPosition (float inputDb, float outputDb) const noexcept
{
    // Input runs against the proportion on x, while output follows it on y. Both are truncated the
    // same way drawLevelGridLine truncates its rows, so curve points and grid lines line up.
    return { (float) (int) ((1.0f - levelToProportion (inputDb)) * (float) getWidth()),
             (float) (int) (levelToProportion (outputDb) * (float) getHeight()) };
}

float VisualCompressorComponent::staticCurve (float inputDb) const
{
    const bool automatic = isAutomaticMode();
    const float threshold = automatic ? compressorState->estimatedThreshold.load() : thresholdValue->load();
    const float ratio = automatic ? compressorState->estimatedRatio.load() : ratioValue->load();
    // The knee always comes from its parameter, in either mode.
    return CompressorCurve::staticCurve (inputDb, threshold, ratio, kneeValue->load());
}

void VisualCompressorComponent::rebuildCurvePath()
{
    const float threshold = isAutomaticMode() ? compressorState->estimatedThreshold.load() : thresholdValue->load();
    const float knee = kneeValue->load();

    curvePath.clear();
    // The curve starts at the bottom-left corner.
    curvePath.startNewSubPath (0.0f, (float) getHeight());
    // Below the knee the curve is the identity.
    const float kneeStart = threshold - knee / 2.0f;
    curvePath.lineTo (levelPosition (kneeStart, kneeStart));

    const int kneePoints = CompressorCurve::kneePointCount (knee);
    // Starting at i = 1 spreads the knee points evenly and ends them at threshold + knee / 2, -15
    // dB in the example above.
    for (int i = 1; i <= kneePoints; ++i)
    {
        const float level = kneeStart + (float) i * (knee / (float) kneePoints);
        curvePath.lineTo (levelPosition (level, staticCurve (level)));
    }
    // The curve stops short of 0 dB so its end stays clear of the outline.
    curvePath.lineTo (levelPosition (-1.0f, staticCurve (-1.0f)));
    // Rounding the corners smooths the joins between the straight run, the knee segments and the
    // final line.
    curvePath = curvePath.createPathWithRoundedCorners (5.0f);
}

void VisualCompressorComponent::pushTrailPoint (juce::Point<float> point) noexcept
{
    // The position advances before the write, so trailPosition always indexes the newest point and
    // wraps from the last slot to 0.
    trailPosition = trailPosition + 1 == (int) levelTrail.size() ? 0 : trailPosition + 1;
    levelTrail[(size_t) trailPosition] = point;
    // The count saturates at trailLength, the size the constructor gave the ring.
    trailCount = std::min (trailCount + 1, trailLength);
}

void VisualCompressorComponent::updateFromProcessor()
{
    if (compressorState->displayResetRequested)
    {
        // The flag is consumed on read, so a reset is handled once.
        compressorState->displayResetRequested = false;
        // An estimate restarts from scratch after a reset: show a straight line
        // until the engine reports its first new curve. Static settings stay.
        if (isAutomaticMode())
        {
            curvePath.clear();
            curvePath.startNewSubPath (0.0f, (float) getHeight());
            curvePath.lineTo (levelPosition (-1.0f, staticCurve (-1.0f)));
            curvePath = curvePath.createPathWithRoundedCorners (5.0f);
        }
    }

    // Cleared before the rebuild reads its inputs, so a change published
    // meanwhile raises the flag again for the next tick.
    if (compressorState->curveChanged || needsCurveRebuild)
    {
        compressorState->curveChanged = false;
        needsCurveRebuild = false;
        // needsCurveRebuild starts true, so the first tick builds a curve even before the engine
        // reports a change.
        rebuildCurvePath();
    }

    const float output = compressorState->outputLevel.load();
    const float input = compressorState->inputLevel.load();
    currentLevelPoint = levelPosition (input, output);

    // A level pair below the curve is drawn on it.
    juce::Point<float> nearest;
    curvePath.getNearestPoint (currentLevelPoint, nearest);
    // Pixel y grows downward, so a larger y than the nearest curve point lies below the curve.
    if (currentLevelPoint.y > nearest.y)
        currentLevelPoint = nearest;
    pushTrailPoint (currentLevelPoint);

    // The handle follows the threshold parameter in both modes, not the estimate.
    const float threshold = thresholdValue->load();
    const int hx = (int) ((1.0f - levelToProportion (threshold)) * (float) getWidth());
    const int hy = (int) (levelToProportion (staticCurve (threshold)) * (float) getHeight());
    // The handle is centred on the threshold's column, with its top 31 px above the curve point,
    // so its centre sits 20 px above it; hx = 100 gives x from 89 to 111.
    thresholdControl.setBounds (hx - handleSize / 2, hy - 31, handleSize, handleSize);

    // The repaint runs on every tick because the trail gains a point each time.
    repaint();
}
