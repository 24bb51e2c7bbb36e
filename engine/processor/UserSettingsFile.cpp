#include "engine/processor/UserSettingsFile.h"

#include <algorithm>

namespace UserSettingsFile
{
namespace
{
constexpr juce::int64 maximumSize = 1 << 20;
}

bool isReadable (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;
    if (file.getSize() > maximumSize)
        return false;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const auto* text = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();
    // A NUL inside the text would end the parse early; treat the text up to the
    // end of the data only, and require all of it to be valid.
    return juce::CharPointer_UTF8::isValidString (text, size)
           && std::find (text, text + size, '\0') == text + size;
}

bool setAsideIfUnreadable (const juce::File& file)
{
    if (isReadable (file))
        return false;
    const auto aside = file.withFileExtension (file.getFileExtension() + ".unreadable");
    aside.deleteFile();
    return file.moveFileTo (aside) || file.deleteFile();
}
} // namespace UserSettingsFile
