#pragma once

#include "ui/widgets/RescaleImageButton.h"

/** Installs an embedded black icon on a mode button (Freeze / Automatic) in its
    three looks: grey, cyan under the mouse, white while pressed. The artwork
    draws in pure black, which is recoloured. A build without the resource, or an
    icon that does not parse, leaves the button without images. Message thread. */
void setModeButtonIcon (juce::RescaleImageButton& button, const char* resourceName);

/** The three controls every automatic module shows for its mode: the Freeze
    and Automatic buttons (icons, tooltips, click actions) and the "Automatic
    Mode" caption with its tooltip. Adds them to `parent`; which of them is
    visible is the editor's business. Message thread. */
struct ModeControlTexts
{
    const char* freezeTooltip;
    const char* automaticTooltip;
    const char* captionTooltip;
};
void setUpModeControls (juce::Component& parent, juce::RescaleImageButton& freezeButton,
                        juce::RescaleImageButton& automaticButton, juce::Label& automaticModeLabel,
                        const ModeControlTexts& texts, std::function<void (bool staticMode)> selectStaticMode);
