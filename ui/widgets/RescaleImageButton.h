#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** The editor's icon push button: three state images rasterised from vector
    drawables, each paint fitted into the button less `inset`, centred,
    resampled for the display scale and drawn at half opacity while disabled.
    Nothing else is drawn. Message thread only. */
class RescaleImageButton : public ImageButton
{
public:
    class RescaleImageButtonLF : public LookAndFeel_V3
    {
    public:
        explicit RescaleImageButtonLF (RescaleImageButton* owningButton);
        ~RescaleImageButtonLF() override = default;

        void drawImageButton (Graphics&, Image*, int imageX, int imageY, int imageW, int imageH,
                              const Colour& overlayColour, float imageOpacity, ImageButton&) override;

        /** Taken once off the width and once off the height of the area the
            image is fitted into, in logical pixels. */
        float inset = 0.0f;
        /** The button whose display decides the rasterisation scale. */
        RescaleImageButton* owner;
    };

    RescaleImageButton();
    ~RescaleImageButton() override;

    /** Replaces the normal, mouse-over and pressed images with rasters of the
        three drawables at their own size. The drawables are not kept; a null
        one leaves its state without an image. */
    void setDrawableImages (const Drawable* normal, const Drawable* over, const Drawable* down);

    RescaleImageButtonLF buttonLookAndFeel { this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RescaleImageButton)
};

/** A drawable rendered one unit per pixel, the top-left of its bounds at the
    origin, into a transparent ARGB image of its truncated size. Invalid when
    the drawable is null or under one pixel on either axis. */
Image rasteriseDrawableAtNaturalSize (const Drawable* drawable);
} // namespace juce
