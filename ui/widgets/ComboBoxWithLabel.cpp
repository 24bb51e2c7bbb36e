/*
 * A combo box with a caption label attached to its left and its own look-and-feel. The constructor
 * fills that look-and-feel's colour table and then installs it. The look-and-feel draws the closed
 * box as a filled, outlined rectangle with a triangular arrow, using the combo's colours. The
 * destructor removes the look-and-feel before the member holding it is destroyed.
 */
#include "ui/widgets/ComboBoxWithLabel.h"

#include "ui/widgets/WidgetGeometry.h"

namespace juce
{
// Matches the font of the closed box below, so the list items and the chosen text are the same 12
// px.
Font ComboBoxWithLabel::BoxLookAndFeel::getPopupMenuFont()
{
    return Font (12.0f, Font::plain);
}

Font ComboBoxWithLabel::BoxLookAndFeel::getComboBoxFont (ComboBox&)
{
    return Font (12.0f, Font::plain);
}

void ComboBoxWithLabel::BoxLookAndFeel::drawComboBox (Graphics& g, int width, int height, bool, int, int, int, int,
                                                      ComboBox& box)
{
    // Inside a property panel the rows are square-cornered.
    const float cornerSize = box.findParentComponentOfClass<ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    // Drawing is in the box's own coordinates, so the whole component area is filled.
    const Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (box.findColour (ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setColour (box.findColour (ComboBox::outlineColourId));
    // Inset by half a pixel so the 1 px outline falls wholly inside the bounds instead of being
    // half clipped.
    g.drawRoundedRectangle (bounds.reduced (0.5f, 0.5f), cornerSize, 1.0f);

    // The three corners come from the shared geometry helper, and the path closes them into a
    // filled triangle.
    const auto corners = WidgetGeometry::comboArrowCorners (width, height);
    Path arrow;
    arrow.startNewSubPath (corners[0]);
    arrow.lineTo (corners[1]);
    arrow.lineTo (corners[2]);
    arrow.closeSubPath();

    // The arrow dims to 20 % opacity when the box is disabled, so a disabled chooser reads as
    // inactive.
    g.setColour (box.findColour (ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.fillPath (arrow);
}

// Both the box and the caption start with empty names, and the caption starts with no text. The
// owner sets the caption text later.
ComboBoxWithLabel::ComboBoxWithLabel()
    : ComboBox (String())
    , captionLabel ({}, {})
{
    // Colours before installation: installing makes the box copy its text
    // colour into its inner label.
    boxLookAndFeel.setColour (ComboBox::outlineColourId, Colour (0xff323232));
    boxLookAndFeel.setColour (ComboBox::focusedOutlineColourId, Colour (0xff323232));
    boxLookAndFeel.setColour (ComboBox::arrowColourId, Colour (0xffffffff));
    boxLookAndFeel.setColour (ComboBox::backgroundColourId, Colour (0xff000000));
    boxLookAndFeel.setColour (ComboBox::textColourId, Colour (0xff00ffff));
    boxLookAndFeel.setColour (PopupMenu::backgroundColourId, Colour (0xff000000));
    boxLookAndFeel.setColour (PopupMenu::highlightedBackgroundColourId, Colour (0xff141414));
    boxLookAndFeel.setColour (PopupMenu::textColourId, Colour (0xffffffff));
    setLookAndFeel (&boxLookAndFeel);

    // Passing true places the caption on the left. It follows the box's position, so it needs no
    // bounds of its own.
    captionLabel.attachToComponent (this, true);
    captionLabel.setFont (Font (12.0f, Font::plain));
}

ComboBoxWithLabel::~ComboBoxWithLabel()
{
    // boxLookAndFeel is a member and is destroyed before the ComboBox base. Detaching here keeps
    // the box from holding a pointer to a look-and-feel that no longer exists.
    setLookAndFeel (nullptr);
}
} // namespace juce
