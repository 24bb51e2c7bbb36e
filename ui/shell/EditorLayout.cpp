/*
 * Computes the editor's rectangles by peeling strips off a clamped area with the removeFrom calls,
 * which never hand out more than is left.
 */
#include "ui/shell/EditorLayout.h"

namespace EditorLayout
{
namespace
{
    constexpr int headerHeight = 54;
    constexpr int headerGap = 5;
    constexpr int footerHeight = 18;
    constexpr int sideMargin = 6;
    constexpr int columnWidth = 254;
    constexpr int frameInsetX = 9;
    constexpr int frameInsetY = 5;

    constexpr int aboutWidth = 200;
    constexpr int aboutHeight = 160;
} // namespace

EditorBounds editor (int width, int height)
{
    EditorBounds b;
    // Negative sizes are clamped to zero before any strip is taken.
    juce::Rectangle<int> area (0, 0, juce::jmax (0, width), juce::jmax (0, height));

    b.header = area.removeFromTop (headerHeight);
    area.removeFromTop (headerGap);
    b.footer = area.removeFromBottom (footerHeight);
    area.removeFromLeft (sideMargin);
    area.removeFromRight (sideMargin);

    // Left to right as the user reads the chain: noise reduction first.
    for (auto* frame : { &b.noiseReduction, &b.compressor, &b.autoEQ, &b.limiter })
        *frame = area.removeFromLeft (columnWidth).reduced (frameInsetX, frameInsetY);

    b.overlay = { 0, 0, juce::jmax (0, width), juce::jmax (0, height) };
    return b;
}

juce::Rectangle<int> aboutWindow (int editorWidth, int editorHeight)
{
    // Worked out in double precision and truncated toward zero (not floored),
    // so an editor narrower than the window puts it at a negative offset.
    const auto x = static_cast<int> ((editorWidth - aboutWidth) / 2.0);
    const auto y = static_cast<int> ((editorHeight - aboutHeight) / 2.0);
    return { x, y, aboutWidth, aboutHeight };
}

HeaderBounds header (int width, int height)
{
    HeaderBounds b;
    juce::Rectangle<int> area (0, 0, juce::jmax (0, width), juce::jmax (0, height));

    // For a header of 1028 x 54, the logo is (2, 1, 48, 48) and the title starts at x 50, 190
    // wide. Bypass is at x 973 and reset at x 915, both 50 wide from y 4.
    area.removeFromTop (1);
    area.removeFromBottom (5);
    area.removeFromLeft (2);
    b.logo = area.removeFromLeft (48);
    b.title = area.removeFromLeft (190);
    area.removeFromTop (3);
    area.removeFromRight (5);
    b.bypass = area.removeFromRight (50);
    area.removeFromRight (8);
    b.reset = area.removeFromRight (50);
    return b;
}

FooterBounds footer (int width, int height)
{
    FooterBounds b;
    juce::Rectangle<int> area (0, 0, juce::jmax (0, width), juce::jmax (0, height));

    // For a footer of 1028 x 18, the scale box spans x 963..1023 and the tooltip line spans x
    // 160..898.
    area.removeFromTop (2);
    area.removeFromRight (5);
    b.scaleBox = area.removeFromRight (60);
    area.removeFromRight (65); // the box's caption
    area.removeFromLeft (160);
    b.tooltipLine = area;
    return b;
}
} // namespace EditorLayout
