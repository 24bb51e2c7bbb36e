#pragma once

#include <string>
#include <vector>

/** Decodes one compiled-in weight tensor: standard base64 text (RFC 4648
    alphabet) of float32 values, least significant byte first.

    The decoded floats are appended to `values`; values already in it stay in
    front. Decoding stops at the first byte outside the alphabet (the '=' fill,
    whitespace, a line break, any byte of 128 or more) and ignores the rest, so
    an empty text, or one that starts outside the alphabet, appends nothing.
    Leftover bits that do not complete a byte, and one to three bytes that do
    not complete a float, are dropped.

    Allocates (the byte buffer and the vector); call it only while a network is
    built, never on the audio thread. Throws std::bad_alloc when memory runs out.
*/
void decodeBase64Floats (const std::string& text, std::vector<float>& values);
