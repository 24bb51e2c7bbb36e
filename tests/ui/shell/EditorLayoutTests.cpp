/*
 * Checks EditorLayout's functions, which turn a width and height into rectangles for the editor's
 * children, the About window, and the parts of the header and footer. Each table row gives the
 * expected rectangles for one size, and each loop compares every field. SCOPED_TRACE tags failures
 * with the size under test. The rows cover the normal 1028 by 400 editor, larger sizes, and sizes
 * small enough to clamp widths and heights to zero.
 */
#include "ui/shell/EditorLayout.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

// Expected rectangles for one editor size, in the order the layout returns them.
struct EditorCase
{
    int w, h;
    R header, noiseReduction, compressor, autoEQ, limiter, footer;
};

// The normal size, a larger and a smaller one, and sizes at which the clamps
// matter: frames squeezed to nothing, a footer eaten by the header, nothing at all.
const EditorCase editorCases[] = {
    { 1028,
      400,
      { 0, 0, 1028, 54 },
      { 15, 64, 236, 313 },
      { 269, 64, 236, 313 },
      { 523, 64, 236, 313 },
      { 777, 64, 236, 313 },
      { 0, 382, 1028, 18 } },
    { 1200,
      500,
      { 0, 0, 1200, 54 },
      { 15, 64, 236, 413 },
      { 269, 64, 236, 413 },
      { 523, 64, 236, 413 },
      { 777, 64, 236, 413 },
      { 0, 482, 1200, 18 } },
    { 2056,
      800,
      { 0, 0, 2056, 54 },
      { 15, 64, 236, 713 },
      { 269, 64, 236, 713 },
      { 523, 64, 236, 713 },
      { 777, 64, 236, 713 },
      { 0, 782, 2056, 18 } },
    { 1000,
      400,
      { 0, 0, 1000, 54 },
      { 15, 64, 236, 313 },
      { 269, 64, 236, 313 },
      { 523, 64, 236, 313 },
      { 777, 64, 208, 313 },
      { 0, 382, 1000, 18 } },
    { 500,
      300,
      { 0, 0, 500, 54 },
      { 15, 64, 236, 213 },
      { 269, 64, 216, 213 },
      { 503, 64, 0, 213 },
      { 503, 64, 0, 213 },
      { 0, 282, 500, 18 } },
    { 12,
      400,
      { 0, 0, 12, 54 },
      { 15, 64, 0, 313 },
      { 15, 64, 0, 313 },
      { 15, 64, 0, 313 },
      { 15, 64, 0, 313 },
      { 0, 382, 12, 18 } },
    { 3,
      400,
      { 0, 0, 3, 54 },
      { 12, 64, 0, 313 },
      { 12, 64, 0, 313 },
      { 12, 64, 0, 313 },
      { 12, 64, 0, 313 },
      { 0, 382, 3, 18 } },
    { 1028,
      87,
      { 0, 0, 1028, 54 },
      { 15, 64, 236, 0 },
      { 269, 64, 236, 0 },
      { 523, 64, 236, 0 },
      { 777, 64, 236, 0 },
      { 0, 69, 1028, 18 } },
    { 1028,
      77,
      { 0, 0, 1028, 54 },
      { 15, 64, 236, 0 },
      { 269, 64, 236, 0 },
      { 523, 64, 236, 0 },
      { 777, 64, 236, 0 },
      { 0, 59, 1028, 18 } },
    { 1028,
      60,
      { 0, 0, 1028, 54 },
      { 15, 64, 236, 0 },
      { 269, 64, 236, 0 },
      { 523, 64, 236, 0 },
      { 777, 64, 236, 0 },
      { 0, 59, 1028, 1 } },
    { 1028,
      40,
      { 0, 0, 1028, 40 },
      { 15, 45, 236, 0 },
      { 269, 45, 236, 0 },
      { 523, 45, 236, 0 },
      { 777, 45, 236, 0 },
      { 0, 40, 1028, 0 } },
    { 0, 0, { 0, 0, 0, 0 }, { 9, 5, 0, 0 }, { 9, 5, 0, 0 }, { 9, 5, 0, 0 }, { 9, 5, 0, 0 }, { 0, 0, 0, 0 } },
};

// Extra height goes only to the frames: at 500 tall they are 413 tall and at 800 tall 713, while
// the header and footer keep their heights. The overlay is expected to cover the whole editor at
// every size.
TEST (EditorLayout, PlacesEveryChildAtEverySize)
{
    for (const auto& c : editorCases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto b = EditorLayout::editor (c.w, c.h);
        EXPECT_EQ (b.header, c.header);
        EXPECT_EQ (b.noiseReduction, c.noiseReduction);
        EXPECT_EQ (b.compressor, c.compressor);
        EXPECT_EQ (b.autoEQ, c.autoEQ);
        EXPECT_EQ (b.limiter, c.limiter);
        EXPECT_EQ (b.footer, c.footer);
        EXPECT_EQ (b.overlay, R (0, 0, c.w, c.h));
    }
}

// The About window is a fixed 200 by 160, centred with integer division. At 1028 by 400 that gives
// (1028 - 200) / 2 = 414 and (400 - 160) / 2 = 120. An editor smaller than the window gives
// negative offsets.
TEST (EditorLayout, CentresTheAboutWindowTruncatingTowardZero)
{
    struct Case
    {
        int w, h;
        R expected;
    };
    const Case cases[] = {
        { 1028, 400, { 414, 120, 200, 160 } }, { 1029, 401, { 414, 120, 200, 160 } },
        { 2056, 800, { 928, 320, 200, 160 } }, { 150, 100, { -25, -30, 200, 160 } },
        { 149, 99, { -25, -30, 200, 160 } }, // -25.5 and -30.5 truncate up, not down
    };
    for (const auto& c : cases)
        EXPECT_EQ (EditorLayout::aboutWindow (c.w, c.h), c.expected) << c.w << " x " << c.h;
}

// At 1028, the bypass button ends 5 from the right edge: 1028 - 5 - 50 = 973. The reset button
// sits 8 further left: 973 - 8 - 50 = 915. As the width shrinks, the buttons slide left until
// reset meets the title's end at 240 (width 353), then reset's width shrinks.
TEST (EditorLayout, HeaderKeepsLogoAndTitleFirstWhenNarrow)
{
    struct Case
    {
        int w, h;
        R logo, title, reset, bypass;
    };
    const Case cases[] = {
        { 1028, 54, { 2, 1, 48, 48 }, { 50, 1, 190, 48 }, { 915, 4, 50, 45 }, { 973, 4, 50, 45 } },
        { 353, 54, { 2, 1, 48, 48 }, { 50, 1, 190, 48 }, { 240, 4, 50, 45 }, { 298, 4, 50, 45 } },
        { 300,
          54,
          { 2, 1, 48, 48 },
          { 50, 1, 190, 48 },
          { 240, 4, 0, 45 },
          { 245, 4, 50, 45 } }, // the gap eats the rest
        { 200, 54, { 2, 1, 48, 48 }, { 50, 1, 150, 48 }, { 200, 4, 0, 45 }, { 200, 4, 0, 45 } },
        { 1028, 9, { 2, 1, 48, 3 }, { 50, 1, 190, 3 }, { 915, 4, 50, 0 }, { 973, 4, 50, 0 } },
        { 1028, 6, { 2, 1, 48, 0 }, { 50, 1, 190, 0 }, { 915, 1, 50, 0 }, { 973, 1, 50, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto b = EditorLayout::header (c.w, c.h);
        EXPECT_EQ (b.logo, c.logo);
        EXPECT_EQ (b.title, c.title);
        EXPECT_EQ (b.reset, c.reset);
        EXPECT_EQ (b.bypass, c.bypass);
    }
}

// At 1028, the scale box is 60 by 16 and ends 5 from the right: 1028 - 5 - 60 = 963. At width 40
// the box is squeezed to 40 - 5 = 35 at x 0. When the footer is shorter than the box's offset,
// heights clamp to zero.
TEST (EditorLayout, FooterClampsBoxAndTooltipLine)
{
    struct Case
    {
        int w, h;
        R box, tooltip;
    };
    const Case cases[] = {
        { 1028, 18, { 963, 2, 60, 16 }, { 160, 2, 738, 16 } }, { 290, 18, { 225, 2, 60, 16 }, { 160, 2, 0, 16 } },
        { 200, 18, { 135, 2, 60, 16 }, { 70, 2, 0, 16 } },     { 40, 18, { 0, 2, 35, 16 }, { 0, 2, 0, 16 } },
        { 1028, 2, { 963, 2, 60, 0 }, { 160, 2, 738, 0 } },    { 1028, 1, { 963, 1, 60, 0 }, { 160, 1, 738, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto b = EditorLayout::footer (c.w, c.h);
        EXPECT_EQ (b.scaleBox, c.box);
        EXPECT_EQ (b.tooltipLine, c.tooltip);
    }
}
} // namespace
