#pragma once

#include <juce_core/juce_core.h>

/** Guards the user settings file before the framework parses it. A file that
    XmlTextGuard refuses (or that is implausibly large for a handful of
    settings) is renamed with the suffix ".unreadable", so the store starts
    afresh and the damaged file stays available for inspection. */
namespace UserSettingsFile
{
/** True when the file is absent or holds text the XML reader can safely take. */
bool isReadable (const juce::File& file);

/** Message thread. Renames an unreadable file aside; true if it did. */
bool setAsideIfUnreadable (const juce::File& file);
} // namespace UserSettingsFile
