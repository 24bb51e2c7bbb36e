/*
 * Turns pointer drags and wheel turns over the equaliser display into band parameter writes, and
 * places each band's handle from the band values in the shared record. The wrapper owns one handle
 * per coefficient band. A handle opens frequency and gain gestures on mouseDown, writes both
 * through writeIfChanged on each drag and asks the wrapper to re-place it. The gestures close on
 * release, disablement, hiding or destruction. Wheel turns over the wrapper write the selected
 * band's Q with no gesture, and the geometry helpers convert pixels into frequency, gain and Q
 * without needing a component.
 */
#include "ui/equaliser/VisualBandControlsWrapper.h"

#include "engine/equaliser/EQFilterType.h"
#include "ui/DisplayImage.h"

#include <array>
#include <cmath>

namespace
{
// Width and height of every handle in pixels; placeHandle subtracts half of it (11) so the handle
// is centred on its band's point.
constexpr int handleSize = 22;

struct BandBinding
{
    const char* frequencyId;
    const char* gainId;
    const char* qualityId;
    // Highest Q the wheel can set for this band: 8 for the peak, 1 for each shelf.
    float qualityCeiling;
    const char* tooltip;
};

/** Bands 1 to 3; band 0 (the fixed high-pass) binds nothing. */
constexpr std::array<BandBinding, 3> bindings { {
    { "eq_band1_freq", "eq_band1_gain", "eq_band1_quality", 1.0f,
      "Drag icon to change frequency/gain of the Lowshelf filter. When selected use mouse-wheel to modify Q of the filter." },
    { "eq_band2_freq", "eq_band2_gain", "eq_band2_quality", 8.0f,
      "Drag icon to change frequency/gain of the Peak filter. When selected use mouse-wheel to modify Q of the filter." },
    { "eq_band3_freq", "eq_band3_gain", "eq_band3_quality", 1.0f,
      "Drag icon to change frequency/gain of the Highshelf filter. When selected use mouse-wheel to modify Q of the filter." },
} };

const BandBinding* bindingFor (int band)
{
    // Band 0 and every index outside 1..3, including the -1 that means no selection, give null,
    // and callers then skip binding-dependent work.
    return band >= 1 && band <= 3 ? &bindings[(size_t) (band - 1)] : nullptr;
}

/** One open sub-path through the points of a unit square, corners rounded. */
juce::Path roundedIcon (std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    bool first = true;
    for (auto p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    // The 0.2 radius is in unit-square coordinates, because resized only scales the icon
    // afterwards.
    return path.createPathWithRoundedCorners (0.2f);
}
} // namespace

namespace BandHandleGeometry
{
Target dragTarget (int x, int y, int width, int height, float minFrequency, float minDb, float maxDb) noexcept
{
    // Clamps the pointer into the margins: x to 5..width-5 and y to 5..height-15. For example, y =
    // 300 in a 200 px display becomes 185.
    const int xc = x < edgeMargin ? edgeMargin : juce::jmin (x, width - edgeMargin);
    const int yc = y < edgeMargin ? edgeMargin : juce::jmin (y, height - bottomMargin);
    const auto w = (float) width;
    const auto h = (float) height;
    // y maps linearly back to dB. In a 200 px display with a -12..12 dB range, yc = 50 gives 150 /
    // 200 * 24 - 12 = 6 dB. x goes through xToFrequency, the inverse of the axis the curve is
    // drawn on.
    return { SpectralAxes::xToFrequency ((float) xc, minFrequency, w), (h - (float) yc) / h * (maxDb - minDb) + minDb };
}

float wheelQuality (float quality, float deltaY, float ceiling) noexcept
{
    // Q 1.0 with deltaY 0.1 gives 1.2. The result is then held to 0.5..ceiling, so a peak band at
    // 7.9 turned by 0.1 stops at 8.
    const float v = quality + 2.0f * deltaY;
    return v < 0.5f ? 0.5f : juce::jmin (v, ceiling);
}
} // namespace BandHandleGeometry

//==============================================================================
VisualBandControlsWrapper::VisualBandControl::VisualBandControl (int bandIndex, AutoEQState& state)
    : band (bandIndex), eqState (state)
{
    // A handle without a binding (band 0, or no parameter tree) keeps null parameters and an empty
    // tooltip, so mouseDown ignores it.
    if (const auto* binding = bindingFor (band); binding != nullptr && eqState.parameters != nullptr)
    {
        frequencyParameter = eqState.parameters->getParameter (binding->frequencyId);
        gainParameter = eqState.parameters->getParameter (binding->gainId);
        tooltip = binding->tooltip;
    }
}

VisualBandControlsWrapper::VisualBandControl::~VisualBandControl()
{
    releaseGestures();
}

VisualBandControlsWrapper* VisualBandControlsWrapper::VisualBandControl::wrapper() const
{
    // Gives null for handle 0, which the wrapper never adds as a child.
    return dynamic_cast<VisualBandControlsWrapper*> (getParentComponent());
}

void VisualBandControlsWrapper::VisualBandControl::releaseGestures()
{
    // isPressed is cleared even when no gesture is open, so the handle looks released afterwards.
    // The gestureOpen check keeps each endChangeGesture paired with a begin from mouseDown.
    isPressed = false;
    if (! gestureOpen)
        return;

    gestureOpen = false;
    if (frequencyParameter != nullptr)
        frequencyParameter->endChangeGesture();
    if (gainParameter != nullptr)
        gainParameter->endChangeGesture();
}

void VisualBandControlsWrapper::VisualBandControl::enablementChanged()
{
    // The module switched off or the plug-in bypassed while a handle is held:
    // no release will reach this disabled handle, so the gestures end now.
    if (! isEnabled() && gestureOpen)
    {
        releaseGestures();
        if (auto* w = wrapper())
            w->repaint();
    }
}

void VisualBandControlsWrapper::VisualBandControl::updateIconPath()
{
    // A band index outside the record's band list leaves the icon as it is.
    if (band < 0 || band >= (int) eqState.bands.size())
        return;

    // Other filter types keep the icon they have.
    switch (eqState.bands[(size_t) band].type)
    {
        case (int) EQFilterType::HighPass: createHandlePath (iconPath); break;
        case (int) EQFilterType::LowShelf: iconPath = roundedIcon ({ { 0.0f, 1.0f }, { 0.4f, 1.0f }, { 0.5f, 0.5f }, { 0.6f, 0.0f }, { 1.0f, 0.0f } }); break;
        case (int) EQFilterType::Peak: iconPath = roundedIcon ({ { 0.0f, 1.0f }, { 0.25f, 1.0f }, { 0.5f, 0.0f }, { 0.75f, 1.0f }, { 1.0f, 1.0f } }); break;
        case (int) EQFilterType::HighShelf: iconPath = roundedIcon ({ { 0.0f, 0.0f }, { 0.4f, 0.0f }, { 0.5f, 0.5f }, { 0.6f, 1.0f }, { 1.0f, 1.0f } }); break;
        default: break;
    }
    // Refits the icon to the current size whether it was just rebuilt in the unit square or kept
    // from before.
    resized();
}

void VisualBandControlsWrapper::VisualBandControl::resized()
{
    // Insets the icon 7 px on each side. A handle smaller than 14 px gives an empty area, and the
    // icon is then left unscaled.
    const auto area = juce::Rectangle<float> (7.0f, 7.0f, (float) juce::jmax (getWidth() - 14, 0), (float) juce::jmax (getHeight() - 14, 0));
    if (area.isEmpty() || iconPath.isEmpty())
        return;
    iconPath.applyTransform (iconPath.getTransformToScaleToFit (area, true, juce::Justification::centred));
}

void VisualBandControlsWrapper::VisualBandControl::paint (juce::Graphics& g)
{
    const auto circle = juce::Rectangle<float> (2.0f, 2.0f, (float) juce::jmax (getWidth() - 4, 0), (float) juce::jmax (getHeight() - 4, 0));
    const bool enabled = isEnabled();

    // The fill marks the selected band. The ring and icon show disabled first, then pressed, then
    // idle.
    g.setColour (juce::Colour (eqState.selectedBand.load() == band ? 0xff808080 : 0xff000000));
    g.fillEllipse (circle);

    const juce::Colour ring (! enabled ? 0xff2f4f4f : (isPressed ? 0xffff0000 : 0xffffa500));
    g.setColour (ring);
    g.drawEllipse (circle, 2.0f);

    const juce::Colour icon (! enabled ? 0xff2f4f4f : (isPressed ? 0xffff0000 : 0xffffffff));
    g.setColour (icon);
    g.strokePath (iconPath, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void VisualBandControlsWrapper::VisualBandControl::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled() || band == 0 || frequencyParameter == nullptr || gainParameter == nullptr)
        return;

    isPressed = true;
    // If the gestures are still open from an earlier press, no second begin is sent to the host.
    if (! gestureOpen)
    {
        gestureOpen = true;
        frequencyParameter->beginChangeGesture();
        gainParameter->beginChangeGesture();
    }
    // Captures the dB range at the press so the whole drag maps positions against one scale, even
    // if the display range changes meanwhile.
    dragMaxDb = eqState.displayMaxDb;
    dragMinDb = eqState.displayMinDb;
    eqState.selectedBand = band;

    if (auto* w = wrapper())
        w->repaint();
}

void VisualBandControlsWrapper::VisualBandControl::mouseDrag (const juce::MouseEvent& e)
{
    auto* w = wrapper();
    if (! isEnabled() || band == 0 || ! gestureOpen || w == nullptr)
        return;

    // dragTarget works in the wrapper's coordinates, not the handle's, so the position is
    // converted first.
    const auto position = e.getEventRelativeTo (w).getPosition();
    const auto target = BandHandleGeometry::dragTarget (position.x, position.y, w->getWidth(), w->getHeight(),
                                                        w->minFrequency, dragMinDb, dragMaxDb);

    // Frequency first, then gain, in the order the gestures were opened.
    writeIfChanged (*frequencyParameter, target.frequency);
    writeIfChanged (*gainParameter, target.gainDb);

    // Places the handle from the record's band values rather than from the pointer, so it shows
    // what the engine has published.
    w->placeHandle (band);
    w->repaint();
}

void VisualBandControlsWrapper::VisualBandControl::mouseUp (const juce::MouseEvent&)
{
    // A gesture opened while enabled is ended even if the handle is disabled now.
    if (band == 0 || (! isEnabled() && ! gestureOpen))
        return;

    releaseGestures();
    if (auto* w = wrapper())
        w->repaint();
}

void VisualBandControlsWrapper::VisualBandControl::mouseExit (const juce::MouseEvent&)
{
    // Only clears the pressed look; open gestures stay open until mouseUp.
    if (! isEnabled() || band == 0)
        return;

    isPressed = false;
    if (auto* w = wrapper())
        w->repaint();
}

//==============================================================================
VisualBandControlsWrapper::VisualBandControlsWrapper (AutoEQState& state) : SpectralViewComponent (state)
{
    // Handle i serves band i. handles[0] exists for the high-pass but is never added as a child.
    const int count = state.numCoefficientBands;
    for (int i = 0; i < count; ++i)
        handles.add (new VisualBandControl (i, state));

    // The fixed high-pass has no handle on screen.
    for (int i = 1; i < count; ++i)
        addAndMakeVisible (handles[i]);
}

VisualBandControlsWrapper::~VisualBandControlsWrapper()
{
    // clear (true) deletes each handle, and each destructor ends any gesture it still holds.
    handles.clear (true);
}

void VisualBandControlsWrapper::writeIfChanged (juce::RangedAudioParameter& parameter, float plainValue)
{
    // Comparing normalised values means a move that snaps to the stored value sends nothing to the
    // host.
    const float normalised = parameter.convertTo0to1 (plainValue);
    if (normalised != parameter.getValue())
        parameter.setValueNotifyingHost (normalised);
}

void VisualBandControlsWrapper::resized()
{
    placeHandles();
}

void VisualBandControlsWrapper::visibilityChanged()
{
    // releaseGestures does nothing for a handle that holds no gesture, so every handle is called.
    if (! isVisible())
        for (auto* handle : handles)
            handle->releaseGestures();
}

void VisualBandControlsWrapper::placeHandle (int band)
{
    // OwnedArray's operator[] gives null for an out-of-range index, so an unknown band is ignored.
    auto* handle = handles[band];
    if (handle == nullptr || band >= (int) eqState.bands.size())
        return;

    handle->updateIconPath();

    const auto& values = eqState.bands[(size_t) band];
    const float y = gainToY (values.gain.load(), eqState.displayMinDb, eqState.displayMaxDb, 0.0f);
    const float x = frequencyToX (values.frequency.load());
    // Centres the 22 px handle on the point: x 200 and y 100 give bounds (189, 89, 22, 22).
    // toPixel turns NaN or huge coordinates into a bounded integer.
    handle->setBounds (SpectralAxes::toPixel (x) - handleSize / 2, SpectralAxes::toPixel (y) - handleSize / 2, handleSize, handleSize);

    repaint();
}

void VisualBandControlsWrapper::placeHandles()
{
    for (int i = 0; i < handles.size(); ++i)
        placeHandle (i);
    repaint();
}

void VisualBandControlsWrapper::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;
    // A click on the background clears the selection to -1. bindingFor rejects -1, so the wheel
    // does nothing until a handle is pressed again.
    eqState.selectedBand = -1;
    repaint();
}

void VisualBandControlsWrapper::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const int selected = eqState.selectedBand.load();
    const auto* binding = bindingFor (selected);
    if (! isEnabled() || binding == nullptr || eqState.parameters == nullptr)
        return;

    auto* parameter = eqState.parameters->getParameter (binding->qualityId);
    // Reads the current Q as a plain value so wheelQuality works in Q units; writeIfChanged
    // converts the result back to normalised.
    const auto* raw = eqState.parameters->getRawParameterValue (binding->qualityId);
    if (parameter == nullptr || raw == nullptr)
        return;

    writeIfChanged (*parameter, BandHandleGeometry::wheelQuality (raw->load(), wheel.deltaY, binding->qualityCeiling));
}
