#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** A toggle button whose whole face is one of two vector images, the off one
    or the on one, fitted into the button less `inset`, centred and resampled
    for the display scale at every paint. Nothing else is drawn.
    Message thread only. */
class ToggleDrawableButton : public ToggleButton
{
public:
    class ToggleDrawableButtonLF : public LookAndFeel_V3
    {
    public:
        explicit ToggleDrawableButtonLF (ToggleDrawableButton* owningButton);
        ~ToggleDrawableButtonLF() override = default;

        void drawToggleButton (Graphics&, ToggleButton&, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
        void drawTickBox (Graphics&, Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        /** Owners store copies of their own drawables here (the off image
            first); an empty slot, or a drawable without area, draws nothing. */
        std::unique_ptr<Drawable> offDrawable;
        std::unique_ptr<Drawable> onDrawable;
        /** Taken once off the width and once off the height; read at the next paint. */
        float inset = 0.0f;
        /** The button whose display decides the rasterisation scale. */
        ToggleDrawableButton* owner;
    };

    ToggleDrawableButton();
    ~ToggleDrawableButton() override;

    ToggleDrawableButtonLF buttonLookAndFeel { this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleDrawableButton)
};
} // namespace juce
