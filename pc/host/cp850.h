// Code page 850 and UTF-8: the DOS names and glyphs of the stand-in as the
// host writes them.
#pragma once

#include "ytypes.h"

#include <cstddef>
#include <string>
#include <string_view>

// Code page 850 from UTF-8; false when the text is not UTF-8 or holds a
// character that code page 850 lacks.
bool CP850_FROMUTF8(std::string_view utf8, std::string &cp850);
std::string CP850_TOUTF8(std::string_view cp850);

// Decodes one UTF-8 character at `pos`, advancing it; false (with `pos`
// past the offending byte) for a byte sequence that is not UTF-8.
bool CP850_TAKEUTF8(std::string_view s, std::size_t &pos, char32_t &cp);
// The code page 850 byte of a code point, or 0 when it has none.
UBYTE CP850_OF(char32_t cp);
