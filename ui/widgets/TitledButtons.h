#pragma once

#include "ui/widgets/RescaleImageButton.h"
#include "ui/widgets/ToggleDrawableButton.h"

namespace juce
{
/** A one-line caption above a `RescaleImageButton`. Owners set the caption's
    text and everything about the button (images, inset, tooltip, action)
    directly on the two members. Message thread only. */
class TitledRescaleImageButton : public Component
{
public:
    TitledRescaleImageButton();
    ~TitledRescaleImageButton() override = default;

    void resized() override;

    RescaleImageButton innerButton;
    Label captionLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitledRescaleImageButton)
};

/** The same arrangement around a `ToggleDrawableButton`. */
class TitledToggleDrawableButton : public Component
{
public:
    TitledToggleDrawableButton();
    ~TitledToggleDrawableButton() override = default;

    void resized() override;

    ToggleDrawableButton innerButton;
    Label captionLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitledToggleDrawableButton)
};
} // namespace juce
