#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace StateBlock
{
/** Any thread. The XML inside a saved state block ("VC2!", 32-bit length,
    UTF-8 text), or null when the block is too short, lacks the magic, has no
    positive length or holds text that is not valid XML (or that XmlTextGuard
    refuses before it reaches the parser). A length larger than the data is cut
    to the data present. */
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes);
} // namespace StateBlock
