#include "engine/processor/XmlTextGuard.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <limits>
#include <string_view>

namespace XmlTextGuard
{
bool isSafeToParse (const char* text, std::size_t length)
{
    if (length == 0)
        return true;
    if (text == nullptr)
        return false;

    std::string_view view (text, std::min (length, (std::size_t) std::numeric_limits<int>::max()));
    view = view.substr (0, view.find ('\0'));
    if (! juce::CharPointer_UTF8::isValidString (view.data(), (int) view.size()))
        return false;

    // Skip a byte-order mark, leading white space and the XML declaration.
    if (view.substr (0, 3) == "\xEF\xBB\xBF")
        view.remove_prefix (3);
    view.remove_prefix (std::min (view.size(), view.find_first_not_of (" \t\r\n")));
    if (view.substr (0, 5) == "<?xml")
    {
        const auto end = view.find ("?>");
        if (end == std::string_view::npos)
            return false;
        view.remove_prefix (end + 2);
    }
    return view.find ("<?") == std::string_view::npos;
}
} // namespace XmlTextGuard
