/*
 * Two caption-over-button components share one setup helper and one layout helper. Each
 * constructor adds its caption and inner button, and each resize splits the bounds with
 * WidgetGeometry::titledButtonLayout.
 */
#include "ui/widgets/TitledButtons.h"

#include "ui/widgets/WidgetGeometry.h"

namespace juce
{
namespace
{
void setUpCaption (Component& owner, Label& caption, Component& button)
{
    owner.addAndMakeVisible (caption);
    owner.addAndMakeVisible (button);
    caption.setFont (Font (13.0f, Font::plain));
    caption.setJustificationType (Justification::centred);
}

void layOut (Component& owner, Label& caption, Component& button)
{
    // At 60 x 50 the caption takes (0, 0, 60, 15) and the button (0, 18, 60, 32).
    const auto layout = WidgetGeometry::titledButtonLayout (owner.getWidth(), owner.getHeight());
    caption.setBounds (layout.caption);
    button.setBounds (layout.button);
}
} // namespace

TitledRescaleImageButton::TitledRescaleImageButton()
    : captionLabel ({}, {})
{
    setUpCaption (*this, captionLabel, innerButton);
}

void TitledRescaleImageButton::resized()
{
    layOut (*this, captionLabel, innerButton);
}

TitledToggleDrawableButton::TitledToggleDrawableButton()
    : captionLabel ({}, {})
{
    setUpCaption (*this, captionLabel, innerButton);
}

void TitledToggleDrawableButton::resized()
{
    layOut (*this, captionLabel, innerButton);
}
} // namespace juce
