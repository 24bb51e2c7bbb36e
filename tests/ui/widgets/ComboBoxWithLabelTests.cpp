/*
 * Tests the captioned combo box: its default colours and fonts, how the caption label attaches on
 * the left and follows the box into a parent and out again, that every box owns its own
 * look-and-feel, and how the arrow and corners paint when disabled or inside a property row.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/widgets/ComboBoxWithLabel.h"

#include <gtest/gtest.h>

TEST (ComboBoxWithLabel, NewBoxHasItsOwnColoursAndACaptionOnTheLeft)
{
    juce::ComboBoxWithLabel box;
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_TRUE (box.getName().isEmpty());
    EXPECT_TRUE (box.captionLabel.getText().isEmpty());
    EXPECT_FLOAT_EQ (box.captionLabel.getFont().getHeight(), 12.0f);
    EXPECT_EQ (box.captionLabel.getAttachedComponent(), &box);
    EXPECT_TRUE (box.captionLabel.isAttachedOnLeft());
    EXPECT_EQ (box.captionLabel.getParentComponent(), nullptr);

    // Expected ARGB value for each colour ID; the ID is streamed in hex so a failure names its
    // entry.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::ComboBox::outlineColourId, 0xff323232 },
        { juce::ComboBox::focusedOutlineColourId, 0xff323232 },
        { juce::ComboBox::arrowColourId, 0xffffffff },
        { juce::ComboBox::backgroundColourId, 0xff000000 },
        { juce::ComboBox::textColourId, 0xff00ffff },
        { juce::PopupMenu::backgroundColourId, 0xff000000 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff141414 },
        { juce::PopupMenu::textColourId, 0xffffffff },
    };
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (box.findColour (id).getARGB(), argb) << std::hex << id;

    // The selected item's text is cyan from the start: the colours were in
    // place before the look-and-feel was installed.
    box.addItem ("100%", 2);
    box.setSelectedId (2, juce::dontSendNotification);
    // The box's first child is cast to a Label, and its text colour shows whether the box's text
    // colour reached the displayed item.
    auto* text = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->findColour (juce::Label::textColourId).getARGB(), 0xff00ffffu);
    EXPECT_FLOAT_EQ (box.getLookAndFeel().getComboBoxFont (box).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (box.getLookAndFeel().getPopupMenuFont().getHeight(), 12.0f);
}

TEST (ComboBoxWithLabel, CaptionFollowsTheBoxInItsParent)
{
    juce::Component footer;
    footer.setSize (400, 30);
    {
        juce::ComboBoxWithLabel box;
        footer.addAndMakeVisible (box);
        box.captionLabel.setText ("UI Scaling:", juce::dontSendNotification);
        // With the box at x 200, the caption sits to its left: the caption's right edge equals the
        // box's x, and it shares the box's y and height.
        box.setBounds (200, 5, 80, 18);

        EXPECT_EQ (box.captionLabel.getParentComponent(), &footer);
        const auto caption = box.captionLabel.getBounds();
        EXPECT_EQ (caption.getRight(), 200);
        EXPECT_EQ (caption.getY(), 5);
        EXPECT_EQ (caption.getHeight(), 18);

        // At x 0 nothing is left between the parent's edge and the box, so the caption collapses
        // to zero width.
        box.setBounds (0, 5, 80, 18);
        EXPECT_EQ (box.captionLabel.getWidth(), 0) << "no room left of the parent's edge";

        box.setVisible (false);
        EXPECT_FALSE (box.captionLabel.isVisible());
    }
    // The box is destroyed at the end of the block, and its caption must leave the footer with it.
    EXPECT_EQ (footer.getNumChildComponents(), 0) << "the caption leaves with the box";
}

TEST (ComboBoxWithLabel, TwoBoxesNeverShareALookAndFeel)
{
    juce::ComboBoxWithLabel first, second;
    EXPECT_NE (&first.getLookAndFeel(), &second.getLookAndFeel());
    first.getLookAndFeel().setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
    EXPECT_EQ (second.findColour (juce::ComboBox::arrowColourId).getARGB(), 0xffffffffu);
}

namespace
{
// A minimal property component that can host the box; setIndex does nothing and getIndex always
// returns 0.
struct ChoiceRow : juce::ChoicePropertyComponent
{
    ChoiceRow()
        : juce::ChoicePropertyComponent ("row")
    {
    }
    void setIndex (int) override {}
    int getIndex() const override { return 0; }
};
} // namespace

TEST (ComboBoxWithLabel, ArrowDimsWhileDisabledAndCornersSquareInAPropertyRow)
{
    juce::Component parent;
    juce::ComboBoxWithLabel box;
    parent.setSize (60, 16);
    parent.addAndMakeVisible (box);
    box.setBounds (0, 0, 60, 16);

    // The arrow's centroid, inside the filled triangle (43, 6), (48, 11), (53, 6).
    for (const float scale : { 1.0f, 2.0f })
    {
        // The probe point (48, 8) is given in logical units and scaled and rounded to device
        // pixels for each snapshot scale.
        const auto arrowAt = (juce::Point<float> (48.0f, 8.0f) * scale).roundToInt();
        parent.setEnabled (true);
        auto image = uitest::snapshot (parent, scale);
        EXPECT_TRUE (uitest::near (uitest::pixel (image, arrowAt.x, arrowAt.y), juce::Colour (230, 230, 230)))
            << scale;
        EXPECT_LT (uitest::pixel (image, 0, 0).getAlpha(), 64) << "rounded corner";

        parent.setEnabled (false);
        image = uitest::snapshot (parent, scale);
        EXPECT_TRUE (uitest::near (uitest::pixel (image, arrowAt.x, arrowAt.y), juce::Colour (51, 51, 51))) << scale;
        // Point (30, 8) lies in the box body, left of the arrow, so it checks that the background
        // keeps its colour while disabled.
        EXPECT_TRUE (uitest::near (uitest::pixel (image, (int) (30 * scale), (int) (8 * scale)), juce::Colours::black))
            << "the background does not dim";
    }

    ChoiceRow row;
    row.setSize (60, 16);
    // Once the box's parent sits inside a ChoicePropertyComponent row, the box must draw square
    // corners, so the top-left pixel turns nearly opaque.
    row.addAndMakeVisible (parent);
    parent.setEnabled (true);
    EXPECT_GT (uitest::pixel (uitest::snapshot (parent), 0, 0).getAlpha(), 200) << "square corner";
}
