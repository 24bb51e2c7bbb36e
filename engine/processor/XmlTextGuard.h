#pragma once

#include <cstddef>

/** Screens outside text (saved states, the user settings file) before the
    framework's XML reader sees it. That reader walks text as UTF-8 without
    checking it, so malformed multi-byte sequences can carry it past the end of
    the text; and a processing instruction inside element content followed by
    text sends it round the same characters forever. Neither appears in text
    this plug-in or the framework writes, so such text is refused. */
namespace XmlTextGuard
{
/** True when the first length bytes of text are valid UTF-8 and hold no
    processing instruction ("<?") other than a leading XML declaration. The
    text ends at length or at its first NUL, whichever comes first. */
bool isSafeToParse (const char* text, std::size_t length);
} // namespace XmlTextGuard
