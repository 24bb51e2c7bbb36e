/*
 * Implements the round handle that drags the compressor threshold. A press on the enabled handle
 * opens one change gesture on the threshold parameter. Drags map the pointer's column on the
 * owning display to a threshold through CompressorCurve and set the parameter, and a release ends
 * the gesture. Disabling, hiding or destroying the handle also ends an open gesture, so begin and
 * end calls stay paired. The handle never moves itself: the display places it from the parameter
 * on each update.
 */
#include "ui/DisplayImage.h"
#include "ui/compressor/CompressorCurve.h"
#include "ui/compressor/VisualCompressorComponent.h"

#include <cmath>

using ThresholdControl = VisualCompressorComponent::ThresholdControl;

ThresholdControl::ThresholdControl (CompressorState* state)
    : compressorState (state),
      thresholdParameter (state->parameters->getParameter ("compressor_threshold"))
{
    // The lookup yields nullptr for an unknown ID, and every later use dereferences the pointer
    // without a check.
    jassert (thresholdParameter != nullptr);
    // The glyph is built once here; resized only rescales it.
    createHandlePath (handlePath);
}

ThresholdControl::~ThresholdControl()
{
    endOpenGesture();
}

VisualCompressorComponent* ThresholdControl::display() const
{
    // Yields nullptr when there is no parent or the parent is not a VisualCompressorComponent.
    return dynamic_cast<VisualCompressorComponent*> (getParentComponent());
}

void ThresholdControl::endOpenGesture()
{
    // The flag makes this safe to call repeatedly from release, disable, hide and the destructor
    // without a second endChangeGesture.
    if (gestureOpen)
    {
        gestureOpen = false;
        thresholdParameter->endChangeGesture();
    }
}

void ThresholdControl::enablementChanged()
{
    // A press that can no longer be released here must not leave the host's
    // gesture open.
    if (! isEnabled())
    {
        isDragging = false;
        endOpenGesture();
    }
}

void ThresholdControl::visibilityChanged()
{
    if (! isVisible())
    {
        isDragging = false;
        endOpenGesture();
    }
}

juce::String ThresholdControl::getTooltip()
{
    return "Drag icon to change the threshold of the compressor.";
}

void ThresholdControl::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    const bool enabled = isEnabled();

    g.setColour (juce::Colours::black);
    g.fillEllipse (area);

    auto outline = juce::Colour (0xff2f4f4f);
    // The outline is muted while disabled; when enabled it takes one colour while dragging and
    // another otherwise.
    if (enabled)
        outline = isDragging ? juce::Colour (0xffff0000) : juce::Colour (0xffffa500);
    g.setColour (outline);
    g.drawEllipse (area, 2.0f);

    if (enabled)
        g.setColour (isDragging ? juce::Colour (0xffff0000) : juce::Colour (0xffffffff));
    // While disabled the glyph keeps the muted outline colour set above.
    g.strokePath (handlePath, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ThresholdControl::resized()
{
    const juce::Rectangle<float> target (6.0f, 7.0f, (float) std::max (getWidth() - 12, 0),
                                         (float) std::max (std::max (getHeight() - 12, 0) - 1, 0));
    // The transform is applied to the stored path, so each resize refits the previous fit; a 22 px
    // handle gives the target (6, 7, 10, 9).
    handlePath.applyTransform (handlePath.getTransformToScaleToFit (target, true, juce::Justification::centred));
}

void ThresholdControl::mouseDown (const juce::MouseEvent&)
{
    auto* owner = display();
    if (! isEnabled() || owner == nullptr)
        return;
    isDragging = true;
    // A press while a gesture is still open, for example after mouseExit kept it, does not begin a
    // nested one.
    if (! gestureOpen)
    {
        gestureOpen = true;
        thresholdParameter->beginChangeGesture();
    }
    owner->repaint();
}

void ThresholdControl::mouseUp (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;
    isDragging = false;
    endOpenGesture();
    if (auto* owner = display())
        owner->repaint();
}

void ThresholdControl::mouseExit (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;
    // The gesture stays open: the button may still be held.
    isDragging = false;
    if (auto* owner = display())
        owner->repaint();
}

void ThresholdControl::mouseDrag (const juce::MouseEvent& e)
{
    auto* owner = display();
    if (! isEnabled() || owner == nullptr)
        return;

    // Values change only inside the gesture that this press opened.
    const int width = owner->getWidth();
    if (gestureOpen && width > 0)
    {
        // The pointer is read in the display's coordinates because the handle itself is moved
        // under the pointer on each update.
        const int x = e.getEventRelativeTo (owner).getPosition().x;
        const float threshold = CompressorCurve::thresholdForPointer (x, width, owner->compressorState->displayFloor);
        const float normalised = thresholdParameter->convertTo0to1 (threshold);
        const float current = thresholdParameter->getValue();
        // An unchanged value is not sent to the host again, so small moves within one value cause
        // no notification.
        if (normalised != current || std::isnan (normalised) || std::isnan (current))
            thresholdParameter->setValueNotifyingHost (normalised);
    }
    // The repaint runs even without a change, so the drag state stays drawn.
    owner->repaint();
}
