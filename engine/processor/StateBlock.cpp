#include "engine/processor/StateBlock.h"

#include "engine/processor/XmlTextGuard.h"

namespace StateBlock
{
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != juce::ByteOrder::littleEndianInt ("VC2!"))
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return nullptr;

    const int available = juce::jmin (length, sizeInBytes - 8);
    if (! XmlTextGuard::isSafeToParse (bytes + 8, (std::size_t) available))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
} // namespace StateBlock
