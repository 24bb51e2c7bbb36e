#pragma once

#include <juce_core/juce_core.h>

/** Guards the user settings file before the framework parses it.

    The framework's XML reader walks text as UTF-8 without checking it; a file
    damaged into invalid multi-byte sequences can make it read past the end of
    the text. A file that is not valid UTF-8 (or is implausibly large for a
    handful of settings) is renamed with the suffix ".unreadable" so that the
    store starts afresh and the damaged file stays available for inspection. */
namespace UserSettingsFile
{
/** True when the file is absent or holds valid UTF-8 text of sane size. */
bool isReadable (const juce::File& file);

/** Message thread. Renames an unreadable file aside; true if it did. */
bool setAsideIfUnreadable (const juce::File& file);
} // namespace UserSettingsFile
