// Wildcard matching of a text against a pattern in which "*" stands for any
// run of characters and "?" for exactly one; no escape character.
#include "str/y_str.h"

namespace {

constexpr TEXT STAR = '*';
constexpr TEXT ANY = '?';

// A text and a pattern, known by their ends, compared exactly or folded.
// The stars cut the pattern into segments: the first segment must begin the
// text, the last must end it, and each one between two stars is placed at
// its leftmost fitting position, which leaves the most text for the rest.
struct WILD {
  const TEXT *TEXTEND;
  const TEXT *PATEND;
  bool FOLD;

  bool FITS(TEXT pat, TEXT txt) const {
    if (pat == ANY)
      return true;
    if (FOLD)
      return FOLDTAB[static_cast<UBYTE>(pat)] ==
             FOLDTAB[static_cast<UBYTE>(txt)];
    return pat == txt;
  }

  // The segment of len pattern characters at p fits the text at s.
  bool FITSAT(const TEXT *s, const TEXT *p, INT len) const {
    for (INT i = 0; i < len; ++i)
      if (!FITS(p[i], s[i]))
        return false;
    return true;
  }

  const TEXT *SEGMENTEND(const TEXT *p) const {
    while (p < PATEND && *p != STAR)
      ++p;
    return p;
  }

  INT LEFT(const TEXT *t) const { return static_cast<INT>(TEXTEND - t); }

  // The leftmost start at or after t where the segment fits, or null.
  const TEXT *LEFTMOST(const TEXT *t, const TEXT *p, INT len) const {
    for (; LEFT(t) >= len; ++t)
      if (FITSAT(t, p, len))
        return t;
    return nullptr;
  }

  // The text from t against the pattern from the star at p.
  INT FROMSTAR(const TEXT *t, const TEXT *p) const {
    for (;;) {
      while (p < PATEND && *p == STAR)
        ++p;
      if (p == PATEND)
        return 1;
      const TEXT *end = SEGMENTEND(p);
      INT len = static_cast<INT>(end - p);
      if (end == PATEND)
        return LEFT(t) >= len && FITSAT(TEXTEND - len, p, len);
      t = LEFTMOST(t, p, len);
      if (t == nullptr)
        return 0;
      t += len;
      p = end;
    }
  }
};

INT WILDMATCH(const TEXT *text, INT textLen, const TEXT *pattern,
              INT patternLen, bool fold) {
  textLen = textLen > 0 ? textLen : 0;
  patternLen = patternLen > 0 ? patternLen : 0;
  const WILD wild{text + textLen, pattern + patternLen, fold};
  const TEXT *end = wild.SEGMENTEND(pattern);
  INT len = static_cast<INT>(end - pattern);
  if (end == wild.PATEND)
    return textLen == len && wild.FITSAT(text, pattern, len);
  if (textLen < len || !wild.FITSAT(text, pattern, len))
    return 0;
  return wild.FROMSTAR(text + len, end);
}

} // namespace

INT Y_BMATCH(const TEXT *text, INT textLen, const TEXT *pattern,
             INT patternLen) {
  return WILDMATCH(text, textLen, pattern, patternLen, false);
}

INT Y_BMATCHI(const TEXT *text, INT textLen, const TEXT *pattern,
              INT patternLen) {
  return WILDMATCH(text, textLen, pattern, patternLen, true);
}

INT Y_SMATCH(const TEXT *text, const TEXT *pattern) {
  return Y_BMATCH(text, Y_SLEN(text), pattern, Y_SLEN(pattern));
}

INT Y_SMATCHI(const TEXT *text, const TEXT *pattern) {
  return Y_BMATCHI(text, Y_SLEN(text), pattern, Y_SLEN(pattern));
}
