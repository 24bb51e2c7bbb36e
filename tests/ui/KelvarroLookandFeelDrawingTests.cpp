#include "ui/KelvarroLookandFeel.h"

#include "support/UiTestRig.h"

// Pixel probes of the look-and-feel's drawing, at scale 1 and 2, away from text and edges.

namespace
{
const juce::Colour cyan (0xff00ffff);

/** Paints through a look-and-feel method into a cleared image at a scale. */
template <typename Paint>
juce::Image paintScaled (int width, int height, float scale, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

juce::Colour at (const juce::Image& image, float scale, float x, float y)
{
    return uitest::pixel (image, (int) (x * scale), (int) (y * scale));
}

constexpr float scales[] = { 1.0f, 2.0f };
} // namespace

TEST (KelvarroLookandFeelDrawing, TextButtonFillFollowsStateAndTheOutlineStaysCyan)
{
    KelvarroLookandFeel laf;
    juce::TextButton button;
    button.setLookAndFeel (&laf);
    button.setSize (80, 30);
    const juce::Colour fill (0xff204060);
    button.setColour (juce::TextButton::buttonColourId, fill);

    for (const float scale : scales)
    {
        const auto normal = uitest::snapshot (button, scale);
        EXPECT_TRUE (uitest::near (at (normal, scale, 40, 15), fill.withMultipliedSaturation (0.9f), 2)) << scale;
        // The outline runs along the top edge, centred half a pixel in.
        EXPECT_TRUE (uitest::near (at (normal, scale, 40, 0.25f), cyan, 40)) << scale;
        // Rounded corners (size 6) leave the corner pixel empty.
        EXPECT_EQ (at (normal, scale, 0.5f, 0.5f).getAlpha(), 0) << scale;
    }

    button.setEnabled (false);
    const auto disabled = uitest::snapshot (button, 2.0f);
    EXPECT_NEAR (at (disabled, 2.0f, 40, 15).getAlpha(), 128, 1);
    EXPECT_TRUE (uitest::near (at (disabled, 2.0f, 40, 0.25f), cyan, 40)) << "outline not dimmed";
    button.setEnabled (true);

    // Pressed beats highlighted: contrast 0.2 against 0.05.
    struct Case { bool over, down; float amount; };
    for (const auto c : { Case { true, false, 0.05f }, Case { false, true, 0.2f }, Case { true, true, 0.2f } })
    {
        const auto image = paintScaled (80, 30, 1.0f, [&] (juce::Graphics& g)
                                        { laf.drawButtonBackground (g, button, fill, c.over, c.down); });
        EXPECT_TRUE (uitest::near (uitest::pixel (image, 40, 15),
                                   fill.withMultipliedSaturation (0.9f).contrasting (c.amount), 2))
            << c.over << c.down;
    }

    // Connected on the left: square corners there, rounded on the right.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    const auto connected = uitest::snapshot (button, 1.0f);
    EXPECT_GT (uitest::pixel (connected, 0, 0).getAlpha(), 200);
    EXPECT_LT (uitest::pixel (connected, 79, 0).getAlpha(), 20);
    button.setLookAndFeel (nullptr);
}

TEST (KelvarroLookandFeelDrawing, ToggleButtonHasAFixedBoxWithACyanDot)
{
    KelvarroLookandFeel laf;
    juce::ToggleButton toggle ("Toggle");
    toggle.setLookAndFeel (&laf);
    const auto outline = laf.findColour (juce::ToggleButton::tickDisabledColourId);

    for (const int height : { 20, 40 })
    {
        toggle.setSize (100, height);
        for (const float scale : scales)
        {
            toggle.setToggleState (false, juce::dontSendNotification);
            const auto off = uitest::snapshot (toggle, scale);
            const float centreY = height * 0.5f;
            EXPECT_EQ (at (off, scale, 10, centreY).getAlpha(), 0) << height << " @" << scale;
            // The 12 x 12 box is the same at every height: its top edge sits 6 above the centre
            // (a 1-pixel line centred on a pixel edge, so only whole at scale 2).
            if (scale == 2.0f)
                EXPECT_TRUE (uitest::near (at (off, scale, 10, centreY - 6.0f + 0.25f), outline, 60)) << height;

            toggle.setToggleState (true, juce::dontSendNotification);
            const auto on = uitest::snapshot (toggle, scale);
            EXPECT_TRUE (uitest::near (at (on, scale, 10, centreY), cyan, 2)) << height << " @" << scale;
            // The dot is 8 across: 3.5 from its centre is still cyan, 5 is not.
            EXPECT_TRUE (uitest::near (at (on, scale, 10 + 3.0f, centreY), cyan, 60)) << height;
            EXPECT_FALSE (uitest::near (at (on, scale, 10 + 5.0f, centreY), cyan, 60)) << height;
        }
    }

    // Disabled: the box and dot keep full strength.
    toggle.setEnabled (false);
    toggle.setSize (100, 20);
    EXPECT_TRUE (uitest::near (at (uitest::snapshot (toggle, 2.0f), 2.0f, 10, 10), cyan, 2));
    toggle.setEnabled (true);

    // 24 wide leaves no room for text: nothing right of the box.
    toggle.setSize (24, 20);
    const auto narrow = uitest::snapshot (toggle, 2.0f);
    for (int x = 18 * 2; x < narrow.getWidth(); ++x)
        for (int y = 0; y < narrow.getHeight(); ++y)
            ASSERT_EQ (uitest::pixel (narrow, x, y).getAlpha(), 0) << x << "," << y;
    toggle.setLookAndFeel (nullptr);
}

TEST (KelvarroLookandFeelDrawing, ToggleWidthFitsTextAtTheButtonHeightCappedAtFifteen)
{
    KelvarroLookandFeel laf;
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&laf);

    toggle.setButtonText ({});
    toggle.setSize (1, 20);
    toggle.changeWidthToFitText();
    EXPECT_EQ (toggle.getWidth(), 30); // round (16.5) = 16, + 14

    toggle.setButtonText ("Bypass");
    struct Case { int height; int extra; };
    for (const auto c : { Case { 10, 11 + 14 }, Case { 5, 6 + 14 }, Case { 40, 16 + 14 } })
    {
        toggle.setSize (1, c.height);
        toggle.changeWidthToFitText();
        const float fontHeight = juce::jmin (15.0f, (float) c.height);
        EXPECT_EQ (toggle.getWidth(), juce::Font (fontHeight).getStringWidth ("Bypass") + c.extra) << c.height;
        EXPECT_EQ (toggle.getHeight(), c.height);
    }
    toggle.setLookAndFeel (nullptr);
}

TEST (KelvarroLookandFeelDrawing, TickBoxTooSmallForADotShowsNone)
{
    KelvarroLookandFeel laf;
    juce::ToggleButton toggle;
    const auto image = paintScaled (20, 20, 2.0f, [&] (juce::Graphics& g)
                                    { laf.drawTickBox (g, toggle, 5, 5, 3.5f, 10, true, true, false, false); });
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            ASSERT_FALSE (uitest::near (uitest::pixel (image, x, y), cyan, 100)) << x << "," << y;
}

TEST (KelvarroLookandFeelDrawing, PopupItemsAreCompactWithADarkHighlightBar)
{
    KelvarroLookandFeel laf;
    int width = 0, height = 0;
    laf.getIdealPopupMenuItemSize ("Scale", false, 0, width, height);
    EXPECT_EQ (height, 12);
    EXPECT_EQ (width, juce::Font (12.0f).getStringWidth ("Scale") + 24);
    laf.getIdealPopupMenuItemSize ("Scale", false, 8, width, height);
    EXPECT_EQ (height, 8);
    EXPECT_EQ (width, juce::Font (8.0f).getStringWidth ("Scale") + 16);
    struct Separator { int standard, height; };
    for (const auto c : { Separator { 0, 10 }, Separator { 25, 2 }, Separator { 9, 0 } })
    {
        laf.getIdealPopupMenuItemSize ({}, true, c.standard, width, height);
        EXPECT_EQ (width, 50);
        EXPECT_EQ (height, c.height) << c.standard;
    }

    const juce::Rectangle<int> item (0, 0, 120, 24);
    const auto draw = [&] (float scale, bool active, bool highlighted, const juce::Colour* colour)
    {
        return paintScaled (120, 24, scale, [&] (juce::Graphics& g)
                            { laf.drawPopupMenuItem (g, item, false, active, highlighted, false, false, {}, {},
                                                     nullptr, colour); });
    };
    const juce::Colour ownColour (0xffff8800);
    for (const float scale : scales)
    {
        const auto bar = draw (scale, true, true, &ownColour);
        EXPECT_EQ (at (bar, scale, 60, 12), juce::Colour (0xff141414)) << scale;
        EXPECT_EQ (at (bar, scale, 60, 0.25f).getAlpha(), 0) << "the bar is inset by 1, @" << scale;
        // Inactive: no bar, highlighted or not.
        EXPECT_EQ (at (draw (scale, false, true, nullptr), scale, 60, 12).getAlpha(), 0) << scale;
    }

    // A separator 10 high draws one faint row 4 below its top, 5 in from each end.
    const auto separator = paintScaled (100, 10, 1.0f, [&] (juce::Graphics& g)
                                        { laf.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false,
                                                                 false, {}, {}, nullptr, nullptr); });
    EXPECT_EQ (uitest::pixel (separator, 50, 4), juce::Colours::white.withAlpha ((juce::uint8) 76));
    EXPECT_EQ (uitest::pixel (separator, 50, 3).getAlpha(), 0);
    EXPECT_EQ (uitest::pixel (separator, 50, 5).getAlpha(), 0);
    EXPECT_EQ (uitest::pixel (separator, 4, 4).getAlpha(), 0);
    EXPECT_NE (uitest::pixel (separator, 5, 4).getAlpha(), 0);
    EXPECT_EQ (uitest::pixel (separator, 95, 4).getAlpha(), 0);
}

TEST (KelvarroLookandFeelDrawing, TableHeaderIsDarkWithGreyHighlightAndWhiteSortArrow)
{
    KelvarroLookandFeel laf;
    juce::TableHeaderComponent header;
    header.setLookAndFeel (&laf);
    header.addColumn ("Band", 1, 60);
    header.addColumn ("Gain", 2, 40);
    header.setSize (100, 20);

    for (const float scale : scales)
    {
        // Black has no saturation, so the gradient is black too; the transparent outline shows nowhere.
        const auto image = uitest::snapshot (header, scale);
        for (const auto p : { juce::Point<float> (30, 5), { 30, 15 }, { 30, 19.5f }, { 59.5f, 5 }, { 99.5f, 10 } })
            EXPECT_EQ (at (image, scale, p.x, p.y), juce::Colours::black) << p.toString() << " @" << scale;
    }

    // A red background: solid on top, fading towards half saturation below.
    header.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colours::red);
    const auto red = uitest::snapshot (header, 1.0f);
    EXPECT_EQ (uitest::pixel (red, 30, 5), juce::Colours::red);
    EXPECT_TRUE (uitest::near (uitest::pixel (red, 30, 18), juce::Colours::red.withMultipliedSaturation (0.5f), 30));

    // Columns: the highlight needs a name; the white arrow does not.
    const auto column = [&] (float scale, const juce::String& name, bool over, bool down, int flags)
    {
        return paintScaled (100, 20, scale, [&] (juce::Graphics& g)
                            { laf.drawTableHeaderColumn (g, header, name, 1, 100, 20, over, down, flags); });
    };
    for (const float scale : scales)
    {
        EXPECT_EQ (at (column (scale, "Band", true, true, 0), scale, 50, 3), juce::Colour (0xff646464)) << scale;
        EXPECT_TRUE (uitest::near (at (column (scale, "Band", true, false, 0), scale, 50, 3),
                                   juce::Colour (0xff646464).withAlpha ((juce::uint8) 159), 1)) << scale;
        EXPECT_EQ (at (column (scale, {}, true, true, 0), scale, 50, 3).getAlpha(), 0) << scale;

        // Sorted forwards: apex up at (91, 7.6), base along y 12.4 from x 88 to 94.
        const auto forwards = column (scale, {}, false, false, juce::TableHeaderComponent::sortedForwards);
        EXPECT_EQ (at (forwards, scale, 91, 11.5f), juce::Colours::white) << scale;
        EXPECT_EQ (at (forwards, scale, 91, 6.5f).getAlpha(), 0) << scale;
        const auto backwards = column (scale, {}, false, false, juce::TableHeaderComponent::sortedBackwards);
        EXPECT_EQ (at (backwards, scale, 91, 8.0f), juce::Colours::white) << scale;
        EXPECT_EQ (at (backwards, scale, 91, 13.0f).getAlpha(), 0) << scale;
    }
    header.setLookAndFeel (nullptr);
}
