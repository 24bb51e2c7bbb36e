#include "engine/processor/UserSettingsFile.h"

#include "engine/processor/XmlTextGuard.h"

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
    const auto size = bytes.getSize();
    // A NUL would hide the rest of the file from the check, so none is allowed.
    return std::find (text, text + size, '\0') == text + size && XmlTextGuard::isSafeToParse (text, size);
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
