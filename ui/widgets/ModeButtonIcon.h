#pragma once

#include "ui/widgets/RescaleImageButton.h"

/** Installs an embedded black icon on a mode button (Freeze / Automatic) in its
    three looks: grey, cyan under the mouse, white while pressed. The artwork
    draws in pure black, which is recoloured. A build without the resource, or an
    icon that does not parse, leaves the button without images. Message thread. */
void setModeButtonIcon (juce::RescaleImageButton& button, const char* resourceName);
