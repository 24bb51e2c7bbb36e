#pragma once

#include "ui/equaliser/SpectralViewComponent.h"

/** Pointer positions and wheel turns as band settings, free of any component. */
namespace BandHandleGeometry
{
/** Margins that keep a dragged handle inside the display: 5 px on three sides
    and 15 px at the bottom. */
inline constexpr int edgeMargin = 5;
inline constexpr int bottomMargin = 15;

struct Target
{
    float frequency; // Hz
    float gainDb;
};

/** The band frequency and gain under a pointer at (x, y) in a width x height display. */
Target dragTarget (int x, int y, int width, int height, float minFrequency, float minDb, float maxDb) noexcept;

/** Q after a wheel turn: two Q units per wheel unit, limited to 0.5 .. ceiling. */
float wheelQuality (float quality, float deltaY, float ceiling) noexcept;
} // namespace BandHandleGeometry

/** The transparent layer of draggable band handles over the equaliser curve.

    One handle per engine band; the three adjustable bands (low shelf, peak, high
    shelf) are shown, the fixed high-pass is not. Dragging a handle writes its
    band's frequency and gain parameters inside one change gesture per parameter;
    the mouse wheel writes the selected band's Q without a gesture. Handles are
    placed from the band values the engine publishes in the record. Message thread.
*/
class VisualBandControlsWrapper : public SpectralViewComponent
{
public:
    class VisualBandControl : public juce::Component, public juce::TooltipClient
    {
    public:
        VisualBandControl (int band, AutoEQState& state);
        /** Ends a gesture that is still open (the editor closed while a handle is held). */
        ~VisualBandControl() override;

        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        juce::String getTooltip() override { return tooltip; }

        /** Rebuilds the band-type icon, then fits it into the handle. */
        void updateIconPath();

        /** Ends the drag's gestures if they are open; the handle looks released. */
        void releaseGestures();

        bool isHeld() const noexcept { return gestureOpen; }

    private:
        void enablementChanged() override;
        VisualBandControlsWrapper* wrapper() const;

        juce::Path iconPath;
        int band;
        bool isPressed = false;
        juce::RangedAudioParameter* frequencyParameter = nullptr;
        juce::RangedAudioParameter* gainParameter = nullptr;
        float dragMaxDb = 0.0f;
        float dragMinDb = 0.0f;
        AutoEQState& eqState;
        juce::String tooltip;
        bool gestureOpen = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualBandControl)
    };

    explicit VisualBandControlsWrapper (AutoEQState& state);
    ~VisualBandControlsWrapper() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Re-places one handle on its band's point of the curve. */
    void placeHandle (int band);
    /** Re-places every handle. */
    void placeHandles();

    VisualBandControl* getHandle (int band) const { return handles[band]; }

    /** Writes a plain value through the parameter's range (snapped and clamped),
        and only when the normalised value changes. */
    static void writeIfChanged (juce::RangedAudioParameter& parameter, float plainValue);

private:
    /** A hidden layer can get no release: held handles end their gestures. */
    void visibilityChanged() override;

    juce::OwnedArray<VisualBandControl> handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualBandControlsWrapper)
};
