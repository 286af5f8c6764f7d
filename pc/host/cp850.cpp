// Code page 850, the DOS code page of names and of the screen's glyphs, and
// its conversions from and to the host's UTF-8.
#include "host/host.h"

#include <algorithm>

namespace {

// Unicode code points of code page 850's upper half (0x80 to 0xFF); the
// lower half is ASCII.
const char32_t CP850HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, //
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, //
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, //
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, //
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, //
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, //
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, //
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, //
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, //
};

// Three bytes at most, so code points up to 0xFFFF; that is enough, as the largest entry of
// CP850HIGH is 0x25A0. For example, 0x2591 gives E2 96 91.
void PUTUTF8(char32_t cp, std::string &out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

} // namespace

// `pos` must lie inside `s`, since the lead byte is read unchecked. A byte that breaks off a
// sequence is left unread: in E2 41, `pos` ends at the 41, which the next call takes as a lead.
bool CP850_TAKEUTF8(std::string_view s, std::size_t &pos, char32_t &cp) {
  auto lead = static_cast<unsigned char>(s[pos++]);
  if (lead < 0x80) {
    cp = lead;
    return true;
  }
  // The count of continuation bytes; -1 marks a lead of 0x80 to 0xBF, which can only continue a
  // character.
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || lead > 0xF4)
    return false;
  cp = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80)
      return false;
    cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
  }
  // Indexed by the continuation count. The test refuses overlong forms, such as C0 80 for 0, along
  // with surrogates and values above 0x10FFFF.
  static const char32_t SMALLEST[] = {0, 0x80, 0x800, 0x10000};
  return cp >= SMALLEST[more] && cp <= 0x10FFFF &&
         !(cp >= 0xD800 && cp <= 0xDFFF);
}

UBYTE CP850_OF(char32_t cp) {
  if (cp < 0x80)
    return static_cast<UBYTE>(cp);
  const char32_t *hit =
      std::find(std::begin(CP850HIGH), std::end(CP850HIGH), cp);
  // 0xE9 stands at index 2, so its byte is 0x82.
  return hit == std::end(CP850HIGH)
             ? 0
             : static_cast<UBYTE>(0x80 + (hit - std::begin(CP850HIGH)));
}

// `utf8` must not view `cp850`, which is cleared first. On failure `cp850` keeps the characters
// converted so far.
bool CP850_FROMUTF8(std::string_view utf8, std::string &cp850) {
  cp850.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    if (!CP850_TAKEUTF8(utf8, pos, cp))
      return false;
    UBYTE c = CP850_OF(cp);
    // U+0000 also maps to 0, so text with a NUL is refused too.
    if (c == 0)
      return false;
    cp850 += static_cast<char>(c);
  }
  return true;
}

std::string CP850_TOUTF8(std::string_view cp850) {
  std::string out;
  for (char ch : cp850) {
    // Where char is signed, 0x82 would be negative and pass the test for ASCII.
    auto c = static_cast<UBYTE>(ch);
    PUTUTF8(c < 0x80 ? c : CP850HIGH[c - 0x80], out);
  }
  return out;
}
