#include "ui/DisplayImage.h"
#include "ui/ImageResize.h"

#include "support/UiTestRig.h"

namespace
{
/** Restores the desktop's global scale when a test ends. */
struct GlobalScale
{
    explicit GlobalScale (float scale) { juce::Desktop::getInstance().setGlobalScaleFactor (scale); }
    ~GlobalScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};

juce::Image solid (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

using Size = juce::Point<int>;
} // namespace

TEST (DisplayScale, GlobalScaleIsHeldBetweenOneAndFour)
{
    struct Case { float global; float expected; };
    for (const auto c : { Case { 0.8f, 1.0f }, Case { 1.0f, 1.0f }, Case { 1.5f, 1.5f }, Case { 6.0f, 4.0f } })
    {
        GlobalScale scale (c.global);
        EXPECT_FLOAT_EQ (displayScaleFor (nullptr), c.expected) << "global " << c.global;
    }
}

TEST (DisplayScale, ComponentTransformMultipliesAndIsCapped)
{
    // Under Xvfb the display scale is 1, so a scaled parent stands in for a high-density display.
    // (On Linux the display's scale also carries the global scale, so keep that at 1 here.)
    GlobalScale global (1.0f);
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    parent.setTransform (juce::AffineTransform::scale (2.0f));
    EXPECT_NEAR (displayScaleFor (&child), 2.0f, 1.0e-5f);
    parent.setTransform (juce::AffineTransform::scale (4.5f));
    EXPECT_FLOAT_EQ (displayScaleFor (&child), 4.0f);
}

TEST (RescaleImageForDisplay, StepsHalveEachDimensionUntilWithinTwiceItsTarget)
{
    struct Case { const char* what; Size source, target; std::vector<Size> steps; };
    const Case cases[] = {
        { "512 to 45: three halvings, then the target", { 512, 512 }, { 45, 45 },
          { { 256, 256 }, { 128, 128 }, { 64, 64 }, { 45, 45 } } },
        { "exactly twice the target: one final resample", { 60, 60 }, { 30, 30 }, { { 30, 30 } } },
        { "smaller than the target: enlarged in one step", { 10, 20 }, { 30, 30 }, { { 30, 30 } } },
        { "wide but low: the height goes straight to its target", { 100, 10 }, { 20, 30 },
          { { 50, 30 }, { 25, 30 }, { 20, 30 } } },
        { "already the target size: nothing to resample", { 45, 45 }, { 45, 45 }, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rescaleSteps (c.source, c.target), c.steps) << c.what;
}

TEST (RescaleImageForDisplay, ResultHasTheTruncatedDisplaySize)
{
    const auto source = solid (512, 512, juce::Colours::orange);
    {
        GlobalScale global (1.5f);
        // 35 * 1.5 = 52.5 is truncated to 52; 30 * 1.5 = 45.
        const auto image = rescaleImageForDisplay (source, 35, 30, nullptr);
        EXPECT_EQ (image.getWidth(), 52);
        EXPECT_EQ (image.getHeight(), 45);
        EXPECT_TRUE (uitest::near (uitest::pixel (image, 26, 22), juce::Colours::orange, 2));
    }
    GlobalScale global (0.8f); // raised to 1: the logical size exactly
    const auto image = rescaleImageForDisplay (source, 30, 30, nullptr);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (30, 30));
}

TEST (RescaleImageForDisplay, SameSizeGivesAnIndependentCopy)
{
    auto source = solid (30, 30, juce::Colours::red);
    const auto copy = rescaleImageForDisplay (source, 30, 30, nullptr);
    ASSERT_EQ (copy.getBounds(), source.getBounds());
    source.clear (source.getBounds(), juce::Colours::blue);
    EXPECT_EQ (uitest::pixel (copy, 15, 15), juce::Colours::red);
}

TEST (RescaleImageForDisplay, InvalidSourceOrTargetBelowOnePixelGivesAnInvalidImage)
{
    EXPECT_FALSE (rescaleImageForDisplay ({}, 30, 30, nullptr).isValid());

    const auto source = solid (64, 64, juce::Colours::white);
    for (const auto size : { Size { 0, 30 }, Size { 30, 0 }, Size { -5, 30 }, Size { 30, -1 } })
        EXPECT_FALSE (rescaleImageForDisplay (source, size.x, size.y, nullptr).isValid()) << size.toString();
}

TEST (HandlePath, IsTheRoundedSymbolInTheUnitSquareAndReplacesOldContents)
{
    juce::Path path;
    path.addEllipse (-10.0f, -10.0f, 50.0f, 50.0f);
    createHandlePath (path);

    const auto bounds = path.getBounds();
    EXPECT_NEAR (bounds.getX(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (bounds.getY(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (bounds.getRight(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (bounds.getBottom(), 1.0f, 1.0e-6f);

    // Open: it ends at the top-right corner, not back at its start.
    EXPECT_FALSE (path.isEmpty());
    EXPECT_EQ (path.getPointAlongPath (path.getLength()), (juce::Point<float> (1.0f, 0.0f)));
    // The corner at the top of the rising line is rounded: its apex is not on the path.
    EXPECT_FALSE (path.contains (0.5f, 0.0f, 0.01f));
    juce::Point<float> nearest;
    path.getNearestPoint ({ 0.5f, 0.0f }, nearest);
    EXPECT_GT (nearest.getDistanceFrom ({ 0.5f, 0.0f }), 0.03f);
    // The straight run ends 0.2 before the corner, at (0.411, 0.179).
    path.getNearestPoint ({ 0.411f, 0.179f }, nearest);
    EXPECT_LT (nearest.getDistanceFrom ({ 0.411f, 0.179f }), 0.002f);

    juce::Path again (path);
    createHandlePath (again);
    EXPECT_EQ (again.toString(), path.toString());
}

TEST (ImageResize, DownscaleMatchesTheAreaAverage)
{
    // 6 x 2 columns of black and white pixels, alternating, averaged down to 3 x 1: each output
    // pixel covers one black and one white source pixel. To 4 x 1 (a factor of 1.5), the output
    // pixels cover [0, 1.5), [1.5, 3), [3, 4.5) and [4.5, 6) of the source.
    juce::Image source (juce::Image::ARGB, 6, 2, false);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y)
            source.setPixelAt (x, y, x % 2 == 0 ? juce::Colours::black : juce::Colours::white);

    const auto half = resizeImageHighQuality (source, 3, 1);
    ASSERT_EQ (half.getBounds(), juce::Rectangle<int> (3, 1));
    for (int x = 0; x < 3; ++x)
        EXPECT_TRUE (uitest::near (uitest::pixel (half, x, 0), juce::Colour (0xff808080), 1)) << x;

    const auto twoThirds = resizeImageHighQuality (source, 4, 1);
    const int expected[] = { 85, 85, 170, 170 }; // 0.5 * 255 / 1.5 and 255 / 1.5
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR (uitest::pixel (twoThirds, x, 0).getRed(), expected[x], 1) << x;
}

TEST (ImageResize, LargeReductionSeesEverySourcePixel)
{
    // An 8 x 8 white patch in 64 x 64 of black: a point-sampling or two-tap resize misses it; an
    // area average keeps its share, 255 / 64, in the single output pixel.
    auto source = solid (64, 64, juce::Colours::black);
    source.clear ({ 37, 11, 8, 8 }, juce::Colours::white);
    const auto image = resizeImageHighQuality (source, 1, 1);
    EXPECT_NEAR (uitest::pixel (image, 0, 0).getRed(), 4, 1);
}

TEST (ImageResize, TransparentEdgesDoNotDarkenAndUpscaleInterpolates)
{
    // Half transparent, half white: averaging premultiplied pixels keeps the colour white at
    // half alpha instead of a grey.
    juce::Image source (juce::Image::ARGB, 2, 1, true);
    source.setPixelAt (1, 0, juce::Colours::white);
    const auto merged = resizeImageHighQuality (source, 1, 1);
    const auto colour = uitest::pixel (merged, 0, 0);
    EXPECT_NEAR (colour.getAlpha(), 128, 1);
    EXPECT_NEAR (colour.getRed(), 255, 2);

    juce::Image ramp (juce::Image::ARGB, 2, 1, false);
    ramp.setPixelAt (0, 0, juce::Colours::black);
    ramp.setPixelAt (1, 0, juce::Colours::white);
    const auto wide = resizeImageHighQuality (ramp, 4, 1);
    const int expected[] = { 0, 64, 191, 255 }; // centres at -0.25, 0.25, 0.75, 1.25 of the source
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR (uitest::pixel (wide, x, 0).getRed(), expected[x], 1) << x;
}

TEST (ImageResize, InvalidInputGivesAnInvalidImage)
{
    EXPECT_FALSE (resizeImageHighQuality ({}, 10, 10).isValid());
    EXPECT_FALSE (resizeImageHighQuality (solid (8, 8, juce::Colours::red), 0, 10).isValid());
    EXPECT_FALSE (resizeImageHighQuality (solid (8, 8, juce::Colours::red), 10, -3).isValid());
}
