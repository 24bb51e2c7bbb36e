/*
 * Sets up the header title label with a typeface built from the embedded Montserrat Bold data, 25
 * px high and white; the destructor drops the typeface reference.
 */
#include "ui/widgets/TitleComponent.h"

#include <BinaryData.h>

namespace juce
{
TitleComponent::TitleComponent()
    : Label ({}, {})
    , titleTypeface (Typeface::createSystemTypefaceFor (BinaryData::MontserratBold_ttf,
                                                        (size_t) BinaryData::MontserratBold_ttfSize))
{
    setFont (Font (titleTypeface).withHeight (25.0f));
    setColour (Label::textColourId, Colour (0xffffffff));
}

TitleComponent::~TitleComponent()
{
    titleTypeface = nullptr;
}
} // namespace juce
