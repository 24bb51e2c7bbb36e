#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

/** Every setter copies a fixed element count. A tensor text that decodes to
    a different count would otherwise be read past its end (or silently
    truncated), so each setter checks first and refuses with an exception: a
    network constructor then fails at construction, never while processing.
*/
inline void requireTensorSize (std::span<const float> values, std::size_t expected, const char* what)
{
    if (values.size() != expected)
        throw std::invalid_argument (std::string (what) + ": expected " + std::to_string (expected) + " values, got "
                                     + std::to_string (values.size()));
}
