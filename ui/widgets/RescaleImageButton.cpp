/*
 * Builds image buttons from vector drawables. setDrawableImages rasterises each drawable once at
 * its natural size and hands the three rasters to ImageButton. At every paint, the button's own
 * look-and-feel fits the current raster into the button, resamples it for the owner's display
 * scale and draws it.
 */
#include "ui/widgets/RescaleImageButton.h"

#include "ui/DisplayImage.h"
#include "ui/widgets/WidgetGeometry.h"

namespace juce
{
Image rasteriseDrawableAtNaturalSize (const Drawable* drawable)
{
    if (drawable == nullptr)
        return {};

    const auto bounds = drawable->getDrawableBounds();
    // Sizes truncate: bounds of 23.7 x 10.2 give a 23 x 10 image, and the fractional rest of the
    // drawable falls outside it.
    const int width = (int) bounds.getWidth();
    const int height = (int) bounds.getHeight();
    if (width < 1 || height < 1)
        return {};

    Image image (Image::ARGB, width, height, true);
    Graphics g (image);
    drawable->drawWithin (g, { 0.0f, 0.0f, bounds.getWidth(), bounds.getHeight() }, RectanglePlacement::centred,
                          1.0f);
    return image;
}

RescaleImageButton::RescaleImageButtonLF::RescaleImageButtonLF (RescaleImageButton* owningButton)
    : owner (owningButton)
{
}

void RescaleImageButton::RescaleImageButtonLF::drawImageButton (Graphics& g, Image* image, int, int, int, int,
                                                                const Colour&, float, ImageButton& button)
{
    if (image == nullptr || ! image->isValid())
        return;

    // The image position ImageButton passes in is ignored; the fit is recomputed from the raster's
    // size and the button's.
    const auto target = WidgetGeometry::fitImageInButton ((float) image->getWidth(), (float) image->getHeight(),
                                                          button.getWidth(), button.getHeight(), inset);
    if (target.isEmpty())
        return;

    g.setOpacity (button.isEnabled() ? 1.0f : 0.5f);
    const auto scaled = rescaleImageForDisplay (*image, target.getWidth(), target.getHeight(), owner);
    if (! scaled.isValid())
        return;

    g.drawImage (scaled, target.getX(), target.getY(), target.getWidth(), target.getHeight(), 0, 0,
                 scaled.getWidth(), scaled.getHeight(), false);
}

RescaleImageButton::RescaleImageButton()
    : ImageButton (String())
{
    setLookAndFeel (&buttonLookAndFeel);
}

RescaleImageButton::~RescaleImageButton()
{
    setLookAndFeel (nullptr);
}

void RescaleImageButton::setDrawableImages (const Drawable* normal, const Drawable* over, const Drawable* down)
{
    // No resizing to the image, no rescaling on size change, proportions kept; each state is drawn
    // at full opacity with a transparent overlay colour.
    setImages (false, false, true, rasteriseDrawableAtNaturalSize (normal), 1.0f, Colour(),
               rasteriseDrawableAtNaturalSize (over), 1.0f, Colour(), rasteriseDrawableAtNaturalSize (down), 1.0f,
               Colour(), 0.0f);
}
} // namespace juce
