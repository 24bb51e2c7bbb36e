#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** A drop-down chooser with a caption attached on its left and a dark
    look-and-feel of its own (black box, grey outline, white arrow, cyan text;
    black popup list with white items). Message thread only. */
class ComboBoxWithLabel : public ComboBox
{
public:
    /** Draws the closed box and gives box and popup list a plain 12 px font.
        Holds no colours of its own: the combo box fills its colour table. */
    class BoxLookAndFeel : public LookAndFeel_V3
    {
    public:
        BoxLookAndFeel() = default;
        ~BoxLookAndFeel() override = default;

        Font getPopupMenuFont() override;
        void drawComboBox (Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, ComboBox&) override;
        Font getComboBoxFont (ComboBox&) override;
    };

    ComboBoxWithLabel();
    ~ComboBoxWithLabel() override;

    /** Attached on the left: it joins the box's parent and follows the box. */
    Label captionLabel;

private:
    BoxLookAndFeel boxLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxWithLabel)
};
} // namespace juce
