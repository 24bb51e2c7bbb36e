/*
 * Tests three image buttons that fit a drawable inside an inset of their bounds and rasterise it
 * at the button's display scale. Striped images expose that scale: one-pixel stripes stay sharp
 * only when each raster pixel lands on one device pixel. Other cases cover opacity by state and
 * the cases that draw nothing. A titled toggle must give the host one complete parameter gesture
 * per click.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/widgets/RescaleImageButton.h"
#include "ui/widgets/TitledButtons.h"
#include "ui/widgets/ToggleDrawableButton.h"

#include <gtest/gtest.h>

namespace
{
/** A solid rectangle drawable of the given size, its bounds starting at `origin`. */
std::unique_ptr<juce::Drawable> solid (juce::Colour colour, float width, float height,
                                       juce::Point<float> origin = {})
{
    // The path's bounds define the drawable's natural size, and the optional origin offsets them
    // so tests can check where the rasterised image places them.
    auto drawable = std::make_unique<juce::DrawablePath>();
    juce::Path path;
    path.addRectangle (origin.x, origin.y, width, height);
    drawable->setPath (path);
    drawable->setFill (colour);
    return drawable;
}

const juce::Colour red (0xffff0000);
const juce::Colour green (0xff00ff00);
const juce::Colour blue (0xff0000ff);

/** One-pixel red and blue stripes: sharp when drawn one raster pixel per
    device pixel, purple when resampled down. */
juce::Image stripes (int size)
{
    // The image starts cleared to transparent, and each column is then filled: even columns red,
    // odd columns blue.
    juce::Image image (juce::Image::ARGB, size, size, true);
    for (int x = 0; x < size; ++x)
        image.clear ({ x, 0, 1, size }, x % 2 == 0 ? red : blue);
    return image;
}

bool isPurple (juce::Colour c)
{
    // Only a blend of the red and blue stripes gives a pixel with both channels well above zero.
    return c.getRed() > 60 && c.getBlue() > 60;
}
} // namespace

TEST (RescaleImageButton, RastersAtTheDrawablesOwnTruncatedSize)
{
    // The natural size is truncated, not rounded, so 24.7 x 24.7 becomes 24 x 24.
    EXPECT_EQ (juce::rasteriseDrawableAtNaturalSize (solid (red, 24.7f, 24.7f).get()).getBounds(),
               juce::Rectangle<int> (0, 0, 24, 24));
    const auto moved = juce::rasteriseDrawableAtNaturalSize (solid (red, 10, 10, { 30, 40 }).get());
    EXPECT_EQ (moved.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_EQ (moved.getPixelAt (0, 0), red) << "the bounds' top-left lands on the image origin";

    // A null drawable, a drawable under one pixel wide (0.5 truncates to 0) and an empty path must
    // each give an invalid image.
    EXPECT_FALSE (juce::rasteriseDrawableAtNaturalSize (nullptr).isValid());
    EXPECT_FALSE (juce::rasteriseDrawableAtNaturalSize (solid (red, 0.5f, 30).get()).isValid());
    EXPECT_FALSE (juce::rasteriseDrawableAtNaturalSize (std::make_unique<juce::DrawablePath>().get()).isValid());
}

TEST (RescaleImageButton, DrawsTheFittedImageAndHalfOpaqueWhileDisabled)
{
    juce::Component parent;
    juce::RescaleImageButton button;
    parent.setSize (40, 40);
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 40);
    button.buttonLookAndFeel.inset = 7.0f;
    const auto normal = solid (red, 64, 64);
    button.setDrawableImages (normal.get(), normal.get(), normal.get());
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 40, 40)) << "the images never resize the button";

    for (const float scale : { 1.0f, 2.0f })
    {
        // Converts a logical coordinate to snapshot pixels with rounding; at scale 2, 34 becomes
        // 68.
        const auto at = [scale] (int v) { return juce::roundToInt ((float) v * scale); };
        parent.setEnabled (true);
        auto image = uitest::snapshot (parent, scale);
        // Drawn 33 x 33 at (3, 3).
        EXPECT_TRUE (uitest::near (uitest::pixel (image, at (4), at (4)), red)) << scale;
        EXPECT_TRUE (uitest::near (uitest::pixel (image, at (34), at (34)), red)) << scale;
        // Points 1 and 38 lie outside the drawn 33-wide square, so those pixels must stay fully
        // transparent.
        EXPECT_EQ (uitest::pixel (image, at (1), at (20)).getAlpha(), 0) << scale;
        EXPECT_EQ (uitest::pixel (image, at (38), at (20)).getAlpha(), 0) << scale;

        parent.setEnabled (false);
        image = uitest::snapshot (parent, scale);
        // While disabled, the centre must be drawn at about half opacity, within 2 of 128.
        EXPECT_NEAR (uitest::pixel (image, at (20), at (20)).getAlpha(), 128, 2) << scale;
    }
}

TEST (RescaleImageButton, RasterisesAtTheDisplayScaleOfTheButton)
{
    // One-unit red and blue stripes, 66 units wide: at display scale 2 the 33 x 33
    // target is rasterised at 66 x 66 px and the stripes stay sharp; at scale 1
    // they blend into purple.
    const juce::DrawableImage drawable (stripes (66));

    juce::Component outer, holder;
    juce::RescaleImageButton button;
    outer.setSize (80, 80);
    outer.addAndMakeVisible (holder);
    holder.setBounds (0, 0, 40, 40);
    holder.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 40);
    button.buttonLookAndFeel.inset = 7.0f;
    button.setDrawableImages (&drawable, &drawable, &drawable);

    // The 2x transform on the holder gives the button a display scale of 2 inside a scale-1
    // snapshot, so each stripe should cover exactly one device pixel.
    holder.setTransform (juce::AffineTransform::scale (2.0f));
    auto image = uitest::snapshot (outer);
    // These are two adjacent device pixels inside the drawn area. Each must be a pure stripe
    // colour, and the pair must differ.
    const auto left = uitest::pixel (image, 30, 30), right = uitest::pixel (image, 31, 30);
    EXPECT_FALSE (isPurple (left)) << left.toDisplayString (true);
    EXPECT_FALSE (isPurple (right)) << right.toDisplayString (true);
    EXPECT_NE (left.getRed() > 128, right.getRed() > 128) << "neighbouring stripes differ";

    holder.setTransform ({});
    // With the transform removed, the stripes must blend into purple even though the snapshot is
    // taken at scale 2.
    image = uitest::snapshot (outer, 2.0f);
    EXPECT_TRUE (isPurple (uitest::pixel (image, 30, 30)));
}

TEST (RescaleImageButton, TooSmallForItsInsetOrWithoutImagesDrawsNothing)
{
    juce::RescaleImageButton button;
    button.buttonLookAndFeel.inset = 7.0f;
    const auto normal = solid (red, 64, 64);
    button.setDrawableImages (normal.get(), normal.get(), normal.get());

    // After an inset of 7, a 40 x 7 button and a 5 x 40 button have no room in one axis and 3 x 3
    // has none in either, so every pixel must be transparent.
    for (const auto size : { juce::Point<int> (40, 7), juce::Point<int> (5, 40), juce::Point<int> (3, 3) })
    {
        button.setSize (size.x, size.y);
        const auto image = uitest::snapshot (button);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << size.toString();
    }

    juce::RescaleImageButton empty;
    const auto nothing = std::make_unique<juce::DrawablePath>();
    // One image is null and the others are an empty path with no bounds, so there is nothing to
    // draw.
    empty.setDrawableImages (nothing.get(), nullptr, nothing.get());
    empty.setSize (40, 40);
    EXPECT_EQ (uitest::pixel (uitest::snapshot (empty), 20, 20).getAlpha(), 0);
}

TEST (ToggleDrawableButton, ShowsTheImageOfItsStateAndToggleAnywhere)
{
    juce::ToggleDrawableButton button;
    button.setSize (50, 27);
    button.setVisible (true);
    button.buttonLookAndFeel.inset = 6.0f;
    // The 192-unit drawables are fitted into the 21 x 21 square that starts at (14, 3). Point x 24
    // falls inside that square, while x 12 and x 36 fall just outside its span of 14 to 35.
    button.buttonLookAndFeel.offDrawable = solid (blue, 192, 192);
    button.buttonLookAndFeel.onDrawable = solid (red, 192, 192);

    // 21 x 21 at (14, 3).
    auto image = uitest::snapshot (button);
    EXPECT_TRUE (uitest::near (uitest::pixel (image, 24, 13), blue));
    EXPECT_EQ (uitest::pixel (image, 12, 13).getAlpha(), 0);
    EXPECT_EQ (uitest::pixel (image, 36, 13).getAlpha(), 0);

    // A click at (2, 2), outside the drawn image, must still toggle the button, because the whole
    // button area takes the click.
    uitest::click (button, { 2, 2 }); // outside the drawn image
    EXPECT_TRUE (button.getToggleState());
    image = uitest::snapshot (button, 2.0f);
    // At scale 2, logical (24, 13) maps to (48, 26), which must now show the on drawable's red.
    EXPECT_TRUE (uitest::near (uitest::pixel (image, 48, 26), red));
}

TEST (ToggleDrawableButton, RasterisesAtTheDisplayScaleOfTheButton)
{
    // 50 x 27 with inset 6: a 21 x 21 target at (14, 3), rasterised at 42 x 42 px at scale 2.
    juce::Component outer, holder;
    juce::ToggleDrawableButton button;
    outer.setSize (100, 54);
    outer.addAndMakeVisible (holder);
    holder.setBounds (0, 0, 50, 27);
    holder.addAndMakeVisible (button);
    button.setBounds (0, 0, 50, 27);
    button.buttonLookAndFeel.inset = 6.0f;
    // The 42-pixel stripe image matches the 42 x 42 raster size at scale 2, so sharp stripes prove
    // a one-to-one mapping.
    button.buttonLookAndFeel.offDrawable = std::make_unique<juce::DrawableImage> (stripes (42));

    holder.setTransform (juce::AffineTransform::scale (2.0f));
    auto image = uitest::snapshot (outer);
    // Under the 2x transform, device pixels (50, 26) and (51, 26) correspond to logical x 25 to
    // 25.5 at y 13, inside the drawn square.
    const auto left = uitest::pixel (image, 50, 26), right = uitest::pixel (image, 51, 26);
    EXPECT_FALSE (isPurple (left)) << left.toDisplayString (true);
    EXPECT_FALSE (isPurple (right)) << right.toDisplayString (true);
    EXPECT_NE (left.getRed() > 128, right.getRed() > 128) << "neighbouring stripes differ";

    holder.setTransform ({});
    image = uitest::snapshot (outer, 2.0f);
    EXPECT_TRUE (isPurple (uitest::pixel (image, 50, 26)));
}

TEST (ToggleDrawableButton, OpacityByEnablementHoverAndPress)
{
    struct Case
    {
        bool enabled, highlighted, down;
        int alpha;
    };
    // Expected centre alpha for each state: disabled 128, plain enabled 255, hovered 230, pressed
    // 204. Hover and press give the same alpha whether the button is enabled or not.
    const Case cases[] = {
        { false, false, false, 128 },
        { true, false, false, 255 },
        { true, true, false, 230 },
        { false, true, false, 230 },
        { true, true, true, 204 },
        { false, false, true, 204 },
    };

    juce::ToggleDrawableButton button;
    button.setSize (40, 40);
    button.buttonLookAndFeel.offDrawable = solid (blue, 10, 10);
    button.buttonLookAndFeel.onDrawable = solid (red, 10, 10);
    for (const auto& c : cases)
    {
        button.setEnabled (c.enabled);
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        // The look-and-feel is called directly, so highlight and press are set without mouse
        // events and only enablement comes from the button.
        button.buttonLookAndFeel.drawToggleButton (g, button, c.highlighted, c.down);
        EXPECT_NEAR (image.getPixelAt (20, 20).getAlpha(), c.alpha, 2)
            << "enabled " << c.enabled << " highlighted " << c.highlighted << " down " << c.down;
    }
}

TEST (ToggleDrawableButton, MissingOrEmptyImagesAndTinyButtonsDrawNothing)
{
    juce::ToggleDrawableButton button;
    button.setSize (50, 27);
    EXPECT_EQ (uitest::pixel (uitest::snapshot (button), 25, 13).getAlpha(), 0) << "no drawables set";

    // An empty path has no bounds, so there is nothing to fit into the button.
    button.buttonLookAndFeel.offDrawable = std::make_unique<juce::DrawablePath>();
    EXPECT_EQ (uitest::pixel (uitest::snapshot (button), 25, 13).getAlpha(), 0) << "drawable without bounds";

    button.buttonLookAndFeel.offDrawable = solid (blue, 20, 20);
    // An inset of 30 on each side leaves no room inside the 27-pixel height.
    button.buttonLookAndFeel.inset = 30.0f;
    EXPECT_EQ (uitest::pixel (uitest::snapshot (button), 25, 13).getAlpha(), 0) << "button lower than its inset";
}

using TitledBypassToggle = uitest::ProcessorFixture;

TEST_F (TitledBypassToggle, BoundClickIsOneCompleteGesture)
{
    juce::TitledToggleDrawableButton bypass;
    bypass.setSize (50, 45);
    bypass.setVisible (true);
    // The caption takes the top 15 rows and the inner button the bottom 27 rows from y 18, leaving
    // rows 15 to 17 as a gap.
    EXPECT_EQ (bypass.captionLabel.getBounds(), juce::Rectangle<int> (0, 0, 50, 15));
    EXPECT_EQ (bypass.innerButton.getBounds(), juce::Rectangle<int> (0, 18, 50, 27));
    EXPECT_FLOAT_EQ (bypass.captionLabel.getFont().getHeight(), 13.0f);
    EXPECT_EQ (bypass.captionLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (bypass.getIndexOfChildComponent (&bypass.captionLabel), 0);
    // A point in that gap resolves to the titled component itself rather than to either child.
    EXPECT_EQ (bypass.getComponentAt (25, 16), &bypass) << "the gap belongs to no button";

    uitest::GestureRecorder recorder { processor };
    const juce::AudioProcessorValueTreeState::ButtonAttachment attachment (parameters(), "bypass", bypass.innerButton);
    uitest::click (bypass.innerButton, { 25, 13 });

    EXPECT_FLOAT_EQ (parameterValue ("bypass"), 1.0f);
    EXPECT_EQ (recorder.begins ("bypass"), 1);
    EXPECT_EQ (recorder.ends ("bypass"), 1);
    EXPECT_TRUE (recorder.balanced());

    // A host-side reset to 0 must clear the button's toggle state once pending messages are
    // pumped.
    setParameter ("bypass", 0.0f);
    uitest::pump (50);
    EXPECT_FALSE (bypass.innerButton.getToggleState());
}
