#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace StateBlock
{
/** Any thread. The XML inside a saved state block ("VC2!", 32-bit length,
    UTF-8 text), or null when the block is too short, lacks the magic, has no
    positive length or holds text that is not valid UTF-8 XML. A length larger
    than the data is cut to the data present.

    The text is checked for valid UTF-8 before it reaches the XML parser:
    malformed multi-byte sequences would otherwise let the parser step over the
    end of the text. */
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes);
} // namespace StateBlock
