#include "ui/EmbeddedTypefaces.h"

#include <BinaryData.h>

EmbeddedTypefaces::EmbeddedTypefaces()
    : robotoLightItalicTypeface (juce::Typeface::createSystemTypefaceFor (
          BinaryData::RobotoLightItalic_ttf, (size_t) BinaryData::RobotoLightItalic_ttfSize)),
      robotoMediumTypeface (juce::Typeface::createSystemTypefaceFor (
          BinaryData::RobotoMedium_ttf, (size_t) BinaryData::RobotoMedium_ttfSize))
{
}

const EmbeddedTypefaces& embeddedTypefaces()
{
    // A function-local static is destroyed at unload before the framework statics that were
    // complete when it was made, so the typefaces never outlive what they need.
    static const EmbeddedTypefaces typefaces;
    return typefaces;
}
