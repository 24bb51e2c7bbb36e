/*
 * Computes the layout and hit geometry of the shared widgets as plain functions of sizes and
 * flags, with no state between calls. Each result is in the widget's own coordinates.
 */
#include "ui/widgets/WidgetGeometry.h"

#include <cmath>

namespace WidgetGeometry
{
float knobProportionAtPoint (juce::Point<int> press, int width, int height, float startAngle, float endAngle)
{
    const int cx = width / 2;
    const int cy = height / 2;
    // theta is the angle of the vector from the press to the centre, so a press straight above the
    // centre gives pi / 2.
    const float theta = std::atan2 ((float) (cy - press.y), (float) (cx - press.x));

    // Clockwise from 12 o'clock, folded into [pi, 3 pi) so the default arc
    // (1.2 pi to 2.8 pi) needs no wrap.
    float angle = theta - juce::MathConstants<float>::halfPi + juce::MathConstants<float>::twoPi;
    if (angle < juce::MathConstants<float>::pi)
        angle += juce::MathConstants<float>::twoPi;

    // With the default arc, a press right of centre gives 2.5 pi and 0.8125. A press straight
    // above gives 2 pi and 0.5, and one straight below gives pi and clamps to 0.
    const float proportion = (angle - startAngle) / (endAngle - startAngle);
    return juce::jlimit (0.0f, 1.0f, proportion);
}

juce::Rectangle<int> knobValueBoxBounds (int width, int height)
{
    // An 80 x 80 knob gives (15, 34, 50, 12).
    return { (width - 50) / 2, (height - 12) / 2, 50, 12 };
}

KnobArc knobArcGeometry (int x, int y, int width, int height, std::optional<float> valueBoxFontHeight)
{
    const int top = valueBoxFontHeight ? (int) std::max (*valueBoxFontHeight - 12.0f, 0.0f) : 0;
    const float w = (float) std::max (width - 6, 0);
    const float h = (float) std::max (height - 3 - top, 0);

    KnobArc arc;
    arc.area = { (float) (x + 3), (float) (y + top), w, h };
    arc.centre = { (float) (x + 3) + w / 2.0f, (float) (y + top) + h / 2.0f };
    // A 15 px font at (0, 0, 80, 80) gives top 3, area (3, 3, 74, 74), centre (40, 40) and radius
    // 34.5.
    arc.radius = std::min (w, h) / 2.0f - 2.5f;
    return arc;
}

juce::Rectangle<int> fitImageInButton (float imageWidth, float imageHeight, int boxWidth, int boxHeight, float inset)
{
    if (! (imageWidth > 0.0f && imageHeight > 0.0f))
        return {};

    const float availableWidth = (float) boxWidth - inset;
    const float availableHeight = (float) boxHeight - inset;
    if (! (availableWidth > 0.0f && availableHeight > 0.0f))
        return {};

    // A 24 x 12 image in a 40 x 30 button with inset 4 has 36 x 26 to fill; scale min(2.17, 1.5) =
    // 1.5 gives 36 x 18 at (2, 6).
    const float scale = std::min (availableHeight / imageHeight, availableWidth / imageWidth);
    const int targetWidth = (int) std::round (imageWidth * scale);
    const int targetHeight = (int) std::round (imageHeight * scale);
    if (targetWidth < 1 || targetHeight < 1)
        return {};

    return { (boxWidth - targetWidth) / 2, (boxHeight - targetHeight) / 2, targetWidth, targetHeight };
}

TitledButtonLayout titledButtonLayout (int width, int height)
{
    return { { 0, 0, width, 15 }, { 0, 18, width, std::max (height - 18, 0) } };
}

std::array<juce::Point<float>, 3> comboArrowCorners (int width, int height)
{
    const int x0 = width - 20;
    const int cy = height / 2;
    // Width 100 and height 24 give (83, 10), (88, 15) and (93, 10).
    return { juce::Point<float> ((float) x0 + 3.0f, (float) cy - 2.0f),
             juce::Point<float> ((float) (x0 + 8), (float) cy + 3.0f),
             juce::Point<float> ((float) (x0 + 16) - 3.0f, (float) cy - 2.0f) };
}

juce::Rectangle<int> shadowButtonTextArea (int width, int height, float fontHeight, bool connectedLeft,
                                           bool connectedRight, bool down)
{
    const int yIndent = std::min (4, juce::roundToInt (0.3f * (float) height));
    const int cornerSize = std::min (width, height) / 2;
    const int fh = juce::roundToInt (0.6f * fontHeight);
    const int leftIndent = std::min (fh, 2 + cornerSize / (connectedLeft ? 4 : 2));
    const int rightIndent = std::min (fh, 2 + cornerSize / (connectedRight ? 4 : 2));
    const int textWidth = width - leftIndent - rightIndent;
    if (textWidth <= 0)
        return {};

    const int d = down ? 2 : 0;
    // At 100 x 30 with a 15 px font and no connected sides, the indents are 9 on each side and 4
    // on top, giving (9, 4, 82, 18); pressed, the area is (11, 6, 82, 18).
    return { leftIndent + d, yIndent + d, textWidth, height - 2 * yIndent - 4 };
}
} // namespace WidgetGeometry
