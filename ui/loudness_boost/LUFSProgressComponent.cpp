/*
 * Shows a scrolling history of measured output loudness against a draggable target line. The
 * editor calls updateHistory once per tick, which pushes one entry into a ring buffer: the newest
 * published value, or emptyLoudness if none arrived. paint draws the target line with a 5 dB band
 * either side of it and the most recent numPoints entries as dots. It also stores the line's y,
 * which the mouse handlers use for hit-testing. Dragging the line writes the target loudness
 * parameter inside one host gesture, closed by endOpenGesture on release, disablement or
 * destruction.
 */
#include "ui/loudness_boost/LUFSProgressComponent.h"

#include "ui/loudness_boost/LoudnessHistoryGeometry.h"

namespace
{
// The same id supplies both the raw value paint reads and the parameter that drags write.
const juce::String targetParameterId{"loudness_lufs"};

namespace Colours
{
const juce::Colour background{0xff000000};
const juce::Colour bandEdge{0xff0f0f0f}, bandCentre{0xff323232};
const juce::Colour bandEdgeDisabled{0xff0b0b0b}, bandCentreDisabled{0xff262626};
const juce::Colour line{0xff787878}, lineHovered{0xff00ffff}, lineDragged{0xffffffff};
const juce::Colour lineDisabled{0xff5c5c5c};
const juce::Colour label{0xffc8c8c8}, labelDisabled{0xff999999};
const juce::Colour dotCentre{0xff00ffff}, dotEdge{0x3300ffff};
const juce::Colour dotCentreDisabled{0xff646464}, dotEdgeDisabled{0xff0f0f0f};
} // namespace Colours
} // namespace

LUFSProgressComponent::LUFSProgressComponent (LimiterState* state)
    : limiterState (state)
    , history ((size_t) historySize, emptyLoudness)
{
    // Dereferences limiterState and its parameter tree unchecked, so both must exist when the
    // component is built.
    auto& parameters = *limiterState->parameters;
    targetLoudnessValue = parameters.getRawParameterValue (targetParameterId);
    targetLoudnessParameter = parameters.getParameter (targetParameterId);
}

LUFSProgressComponent::~LUFSProgressComponent()
{
    endOpenGesture();
}

void LUFSProgressComponent::updateHistory()
{
    // The reset empties every slot before this tick's entry is written.
    if (limiterState->displayResetRequested)
    {
        limiterState->displayResetRequested = false;
        std::fill (history.begin(), history.end(), emptyLoudness);
    }

    // Only the value current at this tick is taken; the flag says whether the
    // engine (or the header's Reset) published one since the previous tick.
    float newest = emptyLoudness;
    if (limiterState->newLoudnessValue)
    {
        newest = limiterState->outputLoudness;
        limiterState->newLoudnessValue = false;
    }

    // Advances one slot on every tick, whether or not a value arrived, so the dots scroll at the
    // tick rate; after the last index it wraps to 0.
    if (++newestIndex == (int) history.size())
        newestIndex = 0;
    history[(size_t) newestIndex] = newest;
    repaint();
}

void LUFSProgressComponent::paint (juce::Graphics& g)
{
    using namespace LoudnessHistoryGeometry;
    const int width = getWidth();
    const int height = getHeight();

    g.fillAll (Colours::background);

    const float target = targetLoudnessValue->load (std::memory_order_relaxed);
    const int yLine = loudnessToY (target, height);
    // Mouse handlers hit-test against the line as it was last painted.
    targetLineY = yLine;
    const int yAbove = loudnessToY (target + 5.0f, height);
    const int yBelow = loudnessToY (target - 5.0f, height);

    // A band that fades from the line out to 5 dB either side of it.
    const bool enabledForBand = isEnabled();
    const auto edge = enabledForBand ? Colours::bandEdge : Colours::bandEdgeDisabled;
    const auto centre = enabledForBand ? Colours::bandCentre : Colours::bandCentreDisabled;
    // Each half of the band fades from the edge colour at the ±5 dB mark to the centre colour at
    // the line.
    g.setGradientFill (juce::ColourGradient (edge, 0.0f, (float) yAbove, centre, 0.0f, (float) yLine, false));
    g.fillRect (0, yAbove, width, yLine - yAbove);
    g.setGradientFill (juce::ColourGradient (edge, 0.0f, (float) yBelow, centre, 0.0f, (float) yLine, false));
    g.fillRect (0, yLine, width, yBelow - yLine);

    const bool enabledForLine = isEnabled();
    auto lineColour = enabledForLine ? Colours::line : Colours::lineDisabled;
    if (enabledForLine && isHovering)
        lineColour = Colours::lineHovered;
    // A drag's colour overrides the hover colour.
    if (enabledForLine && isDragging)
        lineColour = Colours::lineDragged;
    g.setColour (lineColour);
    const float dashes[] = {3.0f, 3.0f};
    const float thickness = isEnabled() && isHovering ? 2.0f : 1.0f;
    g.drawDashedLine (juce::Line<float> (0.0f, (float) yLine, (float) width, (float) yLine), dashes, 2, thickness);

    g.setFont (10.0f);
    g.setColour (isEnabled() ? Colours::label : Colours::labelDisabled);
    // The label sits in a 50 px box at the right edge, just above the line.
    g.drawText (juce::String (target) + "dB LUFS", width - 50, yLine - 15, 50, 15, juce::Justification::centred, true);

    const bool enabledForDots = isEnabled();
    const float centreX = (float) (width / 2);
    // A radial gradient centred in the component; its second point at the top edge sets the radius
    // to half the height.
    g.setGradientFill (juce::ColourGradient (
        enabledForDots ? Colours::dotCentre : Colours::dotCentreDisabled, centreX, (float) (height / 2),
        enabledForDots ? Colours::dotEdge : Colours::dotEdgeDisabled, centreX, 0.0f, true));

    const int size = (int) history.size();
    for (int age = 0; age < numPoints; ++age)
    {
        // Age 0 is the newest entry. Older entries walk backwards and wrap: with 100 slots and
        // newestIndex 2, age 5 reads slot 97.
        int index = newestIndex - age;
        if (index < 0)
            index += size;
        const int y = loudnessToY (history[(size_t) index], height);
        // Dots that fall within hiddenDotMargin of the bottom edge are not drawn.
        if (y > height - hiddenDotMargin)
            continue;
        const float x = dotX (age, numPoints, width);
        g.fillEllipse (x - 3.0f, (float) y - 3.0f, 6.0f, 6.0f);
    }
}

void LUFSProgressComponent::mouseMove (const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    isHovering = LoudnessHistoryGeometry::isNearLine (e.y, targetLineY);
    repaint();
}

void LUFSProgressComponent::mouseExit (const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    isHovering = false;
    // Leaving ends the drag, but an open gesture stays open until mouseUp or disablement.
    isDragging = false;
    repaint();
}

void LUFSProgressComponent::mouseDown (const juce::MouseEvent&)
{
    // A press starts a drag only when the pointer is already hovering near the line.
    if (!isEnabled() || !isHovering)
        return;
    isDragging = true;
    if (!gestureOpen)
    {
        gestureOpen = true;
        targetLoudnessParameter->beginChangeGesture();
    }
    repaint();
}

void LUFSProgressComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (!isEnabled() || !isDragging)
        return;

    // A graph of no height has no scale to drag along.
    if (getHeight() > 0)
    {
        // Converts the pointer's y to a target, then passes it through the parameter's range; the
        // write happens only if the normalised value differs.
        const float target = LoudnessHistoryGeometry::targetFromY (e.y, getHeight());
        const float normalised = targetLoudnessParameter->convertTo0to1 (target);
        if (!(targetLoudnessParameter->getValue() == normalised))
            targetLoudnessParameter->setValueNotifyingHost (normalised);
    }
    repaint();
}

void LUFSProgressComponent::mouseUp (const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    isDragging = false;
    endOpenGesture();
    repaint();
}

void LUFSProgressComponent::enablementChanged()
{
    // A view disabled mid-drag (module switched off, plug-in bypassed) would
    // otherwise leave the host's gesture open until the next release reaches it.
    if (!isEnabled() && gestureOpen)
    {
        isDragging = false;
        endOpenGesture();
    }
}

juce::String LUFSProgressComponent::getTooltip()
{
    return "Drag the dashed line to change the target loudness in dB LUFS. (Important for automatic mode)";
}

void LUFSProgressComponent::endOpenGesture()
{
    // Later calls do nothing, which keeps each end paired with exactly one begin.
    if (!gestureOpen)
        return;
    gestureOpen = false;
    targetLoudnessParameter->endChangeGesture();
}
