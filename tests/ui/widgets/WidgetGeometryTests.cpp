/*
 * Pins the pure layout and colour functions behind the shared widgets using table-driven cases.
 * These cover knob hit angles, the value box and arc, image fitting in buttons and the captioned
 * button split. They also cover the combo arrow, shadow button text, on/off switch placement and
 * look, and the module frame's top row and icon cache keys. Each case pairs its inputs with an
 * exact expected rectangle, point or value. Rectangles are compared as strings, so a mismatch
 * prints readable bounds. Across the tables, centring uses integer halves truncated toward zero.
 */
#include "ui/widgets/ModuleEditor.h"
#include "ui/widgets/OnOffSwitch.h"
#include "ui/widgets/WidgetGeometry.h"

#include <gtest/gtest.h>

namespace
{
// The rotary range runs from 1.2π to 2.8π, 1.6π in all, so the top of the circle at 2π is its
// midpoint.
constexpr float defaultStart = 1.2f * juce::MathConstants<float>::pi;
constexpr float defaultEnd = 2.8f * juce::MathConstants<float>::pi;

std::string describe (juce::Rectangle<int> r)
{
    return r.toString().toStdString();
}
} // namespace

TEST (KnobGeometry, ClickPositionToProportion)
{
    struct Case
    {
        const char* where;
        int width, height, x, y;
        float expected;
    };
    // A quarter turn from the top is (π/2)/(1.6π) = 0.3125 of the range, so the right edge gives
    // 0.5 + 0.3125 = 0.8125 and the left edge 0.1875; points in the bottom gap clamp to 0 or 1
    // depending on their side.
    const Case cases[] = {
        { "top centre", 80, 80, 40, 0, 0.5f },
        { "middle of right edge", 80, 80, 79, 40, 0.8125f },
        { "middle of left edge", 80, 80, 0, 40, 0.1875f },
        { "straight below centre", 80, 80, 40, 79, 0.0f },
        { "bottom, one pixel right", 80, 80, 41, 79, 1.0f },
        { "bottom, one pixel left", 80, 80, 39, 79, 0.0f },
        { "odd width: centre column is 30", 61, 61, 30, 0, 0.5f },
        { "odd height: centre row is 30", 61, 61, 60, 30, 0.8125f },
        { "centre itself", 80, 80, 40, 40, 0.1875f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (WidgetGeometry::knobProportionAtPoint ({ c.x, c.y }, c.width, c.height, defaultStart, defaultEnd),
                     c.expected, 1.0e-6f)
            << c.where;

    // Odd width: one column right of the centre column is already past the middle.
    EXPECT_GT (WidgetGeometry::knobProportionAtPoint ({ 31, 0 }, 61, 61, defaultStart, defaultEnd), 0.5f);
}

TEST (KnobGeometry, ValueBoxSitsInTheMiddleTruncatingHalves)
{
    // (80 − 50) / 2 = 15 and (80 − 12) / 2 = 34; for 41 x 11, −4.5 truncates to −4 and −0.5 to 0.
    EXPECT_EQ (WidgetGeometry::knobValueBoxBounds (80, 80), juce::Rectangle<int> (15, 34, 50, 12));
    EXPECT_EQ (WidgetGeometry::knobValueBoxBounds (41, 11), juce::Rectangle<int> (-4, 0, 50, 12));
    EXPECT_EQ (WidgetGeometry::knobValueBoxBounds (71, 71), juce::Rectangle<int> (10, 29, 50, 12));
}

TEST (KnobGeometry, ArcAreaFollowsTheValueBoxFont)
{
    struct Case
    {
        int width, height;
        std::optional<float> font;
        juce::Rectangle<float> area;
        float cx, cy, radius;
    };
    // The centre is the area's centre, e.g. 3 + 74/2 = 40 and 1 + 75/2 = 38.5. The radius is half
    // the shorter side less 2.5, e.g. 37 − 2.5 = 34.5, and it reaches −2.5 for a 4 x 2 knob. A 13
    // or 15 px font moves the area's top down to 1 or 3; no font or 11 px leaves it at 0.
    const Case cases[] = {
        { 80, 79, 13.0f, { 3, 1, 74, 75 }, 40.0f, 38.5f, 34.5f },
        { 80, 79, std::nullopt, { 3, 0, 74, 76 }, 40.0f, 38.0f, 34.5f },
        { 80, 79, 15.0f, { 3, 3, 74, 73 }, 40.0f, 39.5f, 34.0f },
        { 80, 79, 11.0f, { 3, 0, 74, 76 }, 40.0f, 38.0f, 34.5f },
        { 11, 20, std::nullopt, { 3, 0, 5, 17 }, 5.5f, 8.5f, 0.0f },
        { 12, 20, std::nullopt, { 3, 0, 6, 17 }, 6.0f, 8.5f, 0.5f },
        { 4, 2, std::nullopt, { 3, 0, 0, 0 }, 3.0f, 0.0f, -2.5f },
    };
    for (const auto& c : cases)
    {
        const auto arc = WidgetGeometry::knobArcGeometry (0, 0, c.width, c.height, c.font);
        const auto where = std::to_string (c.width) + " x " + std::to_string (c.height);
        EXPECT_EQ (arc.area, c.area) << where;
        EXPECT_FLOAT_EQ (arc.centre.x, c.cx) << where;
        EXPECT_FLOAT_EQ (arc.centre.y, c.cy) << where;
        EXPECT_FLOAT_EQ (arc.radius, c.radius) << where;
    }
}

TEST (ImageFit, FitsIntoTheButtonLessItsInset)
{
    struct Case
    {
        const char* what;
        float imageWidth, imageHeight;
        int boxWidth, boxHeight;
        float inset;
        juce::Rectangle<int> expected;
    };
    // The image is scaled to fit the box less the inset and centred with truncation. For example,
    // 64 x 64 in 40 x 40 with inset 7 gives 33 px at (40 − 33)/2 = 3.5 → 3, while in 50 x 27 the
    // height 27 − 7 = 20 limits it. A fit under one pixel, a box no taller than the inset, or an
    // image with a zero side gives an empty rectangle.
    const Case cases[] = {
        { "square, 40 x 40, inset 7", 64, 64, 40, 40, 7, { 3, 3, 33, 33 } },
        { "square, 40 x 40, inset 9", 64, 64, 40, 40, 9, { 4, 4, 31, 31 } },
        { "square, 50 x 40, inset 9", 64, 64, 50, 40, 9, { 9, 4, 31, 31 } },
        { "square, 50 x 27, inset 7: height limits", 64, 64, 50, 27, 7, { 15, 3, 20, 20 } },
        { "twice as wide, inset 0", 80, 40, 40, 40, 0, { 0, 10, 40, 20 } },
        { "192 x 192 in 50 x 27, inset 6", 192, 192, 50, 27, 6, { 14, 3, 21, 21 } },
        { "192 x 192 in 50 x 27, inset 0", 192, 192, 50, 27, 0, { 11, 0, 27, 27 } },
        { "small drawable is enlarged", 10, 10, 50, 27, 6, { 14, 3, 21, 21 } },
        { "88 x 32: width limits", 88, 32, 50, 27, 6, { 3, 5, 44, 16 } },
        { "fractional bounds use the float size", 100.7f, 50.2f, 50, 27, 6, { 4, 3, 42, 21 } },
        { "button exactly inset high", 64, 64, 40, 7, 7, {} },
        { "button lower than inset", 64, 64, 40, 5, 7, {} },
        { "image without width", 0, 64, 40, 40, 7, {} },
        { "image without height", 64, 0, 40, 40, 7, {} },
        { "fit under one pixel", 1000, 1, 40, 40, 0, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (describe (WidgetGeometry::fitImageInButton (c.imageWidth, c.imageHeight, c.boxWidth, c.boxHeight,
                                                               c.inset)),
                   describe (c.expected))
            << c.what;
}

TEST (TitledButtonGeometry, CaptionGapAndButton)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> caption, button;
    };
    // A 15 px caption, a 3 px gap, then the button from y 18 taking the rest, clamped to zero
    // height when the component is 18 high or less.
    const Case cases[] = {
        { 50, 45, { 0, 0, 50, 15 }, { 0, 18, 50, 27 } },
        { 80, 45, { 0, 0, 80, 15 }, { 0, 18, 80, 27 } },
        { 50, 18, { 0, 0, 50, 15 }, { 0, 18, 50, 0 } },
        { 50, 10, { 0, 0, 50, 15 }, { 0, 18, 50, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto layout = WidgetGeometry::titledButtonLayout (c.width, c.height);
        EXPECT_EQ (layout.caption, c.caption) << c.height;
        EXPECT_EQ (layout.button, c.button) << c.height;
    }
}

TEST (ComboGeometry, ArrowCorners)
{
    using P = juce::Point<float>;
    struct Case
    {
        int width, height;
        std::array<P, 3> corners;
    };
    // The corners sit at width − 17, − 12 and − 7. The top y is height / 2 truncated, less 2, with
    // the tip 5 px below, so heights 15 and 16 both give 5 and 6 respectively.
    const Case cases[] = {
        { 60, 16, { P (43, 6), P (48, 11), P (53, 6) } },
        { 60, 15, { P (43, 5), P (48, 10), P (53, 5) } },
        { 100, 40, { P (83, 18), P (88, 23), P (93, 18) } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WidgetGeometry::comboArrowCorners (c.width, c.height), c.corners) << c.width << " x " << c.height;
}

TEST (ShadowButtonGeometry, TextFollowsTheFace)
{
    // The last flag moves the text 2 px right and down; the first flag starts it 3 px further
    // left; a button too narrow for text yields an empty area.
    EXPECT_EQ (WidgetGeometry::shadowButtonTextArea (60, 20, 12.0f, false, false, false),
               juce::Rectangle<int> (7, 4, 46, 8));
    EXPECT_EQ (WidgetGeometry::shadowButtonTextArea (60, 20, 12.0f, false, false, true),
               juce::Rectangle<int> (9, 6, 46, 8));
    EXPECT_EQ (WidgetGeometry::shadowButtonTextArea (60, 20, 12.0f, true, false, false),
               juce::Rectangle<int> (4, 4, 49, 8));
    EXPECT_TRUE (WidgetGeometry::shadowButtonTextArea (4, 20, 12.0f, false, false, false).isEmpty());
}

TEST (OnOffSwitchGeometry, OriginIsCentredAndTruncated)
{
    // The switch is 36 x 18 (origin 0 at exactly that size) and centred with truncation: (50 −
    // 36)/2 = 7 and (40 − 18)/2 = 11, and width 51 still gives 7; smaller components give negative
    // origins.
    EXPECT_EQ (OnOffSwitch::switchOrigin (50, 40), juce::Point<int> (7, 11));
    EXPECT_EQ (OnOffSwitch::switchOrigin (51, 40), juce::Point<int> (7, 11));
    EXPECT_EQ (OnOffSwitch::switchOrigin (30, 10), juce::Point<int> (-3, -4));
    EXPECT_EQ (OnOffSwitch::switchOrigin (36, 18), juce::Point<int> (0, 0));
}

TEST (OnOffSwitchGeometry, ColoursAndKnobEndPerState)
{
    struct Case
    {
        bool on, over, down;
        juce::uint32 outline, knob;
        bool knobAtRight;
    };
    // While the mouse is down, outline and knob share one colour and the knob sits at the end
    // opposite the current state; hovering alone changes only the knob colour.
    const Case cases[] = {
        { true, false, false, 0xff00c8c8, 0xff00c8c8, true },
        { true, true, false, 0xff00c8c8, 0xff00ffff, true },
        { true, true, true, 0xff009696, 0xff009696, false },
        { true, false, true, 0xff009696, 0xff009696, false },
        { false, false, false, 0xff969696, 0xff969696, false },
        { false, true, false, 0xff969696, 0xffc8c8c8, false },
        { false, true, true, 0xff646464, 0xff646464, true },
    };
    for (const auto& c : cases)
    {
        const auto look = OnOffSwitch::lookFor (c.on, c.over, c.down);
        const auto where = ::testing::Message() << "on " << c.on << " over " << c.over << " down " << c.down;
        EXPECT_EQ (look.outline.getARGB(), c.outline) << where;
        EXPECT_EQ (look.knob.getARGB(), c.knob) << where;
        EXPECT_EQ (look.knobAtRight, c.knobAtRight) << where;
    }
}

TEST (ModuleFrameGeometry, TopRowThenContent)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> title, enableSwitch, content;
    };
    // The title starts at x 46 and is up to 120 wide; the switch is up to 50 wide and ends 8 px
    // from the right edge. The top row is 40 high, or the whole height if less, and content fills
    // the rest. Narrower frames shrink the switch first (26 wide at width 200), then the title.
    const Case cases[] = {
        { 236, 313, { 46, 0, 120, 40 }, { 178, 0, 50, 40 }, { 0, 40, 236, 273 } },
        { 224, 100, { 46, 0, 120, 40 }, { 166, 0, 50, 40 }, { 0, 40, 224, 60 } },
        { 200, 100, { 46, 0, 120, 40 }, { 166, 0, 26, 40 }, { 0, 40, 200, 60 } },
        { 100, 100, { 46, 0, 46, 40 }, { 92, 0, 0, 40 }, { 0, 40, 100, 60 } },
        { 236, 30, { 46, 0, 120, 30 }, { 178, 0, 50, 30 }, { 0, 30, 236, 0 } },
        { 10, 10, { 8, 0, 0, 10 }, { 8, 0, 0, 10 }, { 0, 10, 10, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto layout = ModuleFrameGeometry::layout (c.width, c.height);
        const auto where = std::to_string (c.width) + " x " + std::to_string (c.height);
        EXPECT_EQ (describe (layout.title), describe (c.title)) << where;
        EXPECT_EQ (describe (layout.enableSwitch), describe (c.enableSwitch)) << where;
        EXPECT_EQ (describe (layout.content), describe (c.content)) << where;
    }
}

TEST (ModuleFrameGeometry, IconCacheKeys)
{
    struct Case
    {
        float scale;
        bool dimmed;
        const char* key;
    };
    // The key is the name, "_png", "en" or "dis" for the dim state, then the icon size twice;
    // iconSize is 35 times the scale, so 1.25 gives 43.75.
    const Case cases[] = {
        { 1.0f, false, "Noise Reduction_pngen35_35" },
        { 1.0f, true, "Noise Reduction_pngdis35_35" },
        { 1.25f, false, "Noise Reduction_pngen43.75_43.75" },
        { 1.5f, false, "Noise Reduction_pngen52.5_52.5" },
        { 4.0f, true, "Noise Reduction_pngdis140_140" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ModuleFrameGeometry::iconCacheKey ("Noise Reduction", c.dimmed,
                                                      ModuleFrameGeometry::iconSize (c.scale)),
                   juce::String (c.key));
}
