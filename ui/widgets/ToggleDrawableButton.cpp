/*
 * Draws a toggle button as one of two drawables through its own look-and-feel. drawToggleButton
 * sets the disabled opacity and passes the full button area to drawTickBox. drawTickBox picks the
 * on or off drawable, rasterises it, fits the target rectangle and resamples the raster for the
 * owner's display before drawing. Nothing is cached, so each paint rasterises again.
 */
#include "ui/widgets/ToggleDrawableButton.h"

#include "ui/DisplayImage.h"
#include "ui/widgets/RescaleImageButton.h"
#include "ui/widgets/WidgetGeometry.h"

namespace juce
{
ToggleDrawableButton::ToggleDrawableButtonLF::ToggleDrawableButtonLF (ToggleDrawableButton* owningButton)
    : owner (owningButton)
{
}

void ToggleDrawableButton::ToggleDrawableButtonLF::drawToggleButton (Graphics& g, ToggleButton& button,
                                                                     bool shouldDrawButtonAsHighlighted,
                                                                     bool shouldDrawButtonAsDown)
{
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The whole button is the tick box; the x and y passed here are ignored by drawTickBox.
    drawTickBox (g, button, 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(),
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void ToggleDrawableButton::ToggleDrawableButtonLF::drawTickBox (Graphics& g, Component&, float, float, float w,
                                                                float h, bool ticked, bool,
                                                                bool shouldDrawButtonAsHighlighted,
                                                                bool shouldDrawButtonAsDown)
{
    // Each call replaces the opacity, so a press gives 0.8 even while hovered.
    if (shouldDrawButtonAsHighlighted)
        g.setOpacity (0.9f);
    if (shouldDrawButtonAsDown)
        g.setOpacity (0.8f);

    // An empty slot yields a null pointer, which rasterises to an invalid image and draws nothing.
    const auto* drawable = ticked ? onDrawable.get() : offDrawable.get();
    const auto raster = rasteriseDrawableAtNaturalSize (drawable);
    if (! raster.isValid())
        return;

    // The fit uses the drawable's float bounds, not the truncated raster size.
    const auto bounds = drawable->getDrawableBounds();
    const auto target = WidgetGeometry::fitImageInButton (bounds.getWidth(), bounds.getHeight(), (int) w, (int) h,
                                                          inset);
    if (target.isEmpty())
        return;

    const auto scaled = rescaleImageForDisplay (raster, target.getWidth(), target.getHeight(), owner);
    if (! scaled.isValid())
        return;

    g.drawImage (scaled, target.getX(), target.getY(), target.getWidth(), target.getHeight(), 0, 0,
                 scaled.getWidth(), scaled.getHeight(), false);
}

ToggleDrawableButton::ToggleDrawableButton()
{
    setLookAndFeel (&buttonLookAndFeel);
}

ToggleDrawableButton::~ToggleDrawableButton()
{
    // Cleared so the button no longer refers to buttonLookAndFeel when that member is destroyed.
    setLookAndFeel (nullptr);
}
} // namespace juce
