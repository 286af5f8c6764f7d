// Zero-terminated strings: length, copy, concatenation, comparison, search.
#include "str/y_str.h"

namespace {

UBYTE BYTEAT(const TEXT *s) { return static_cast<UBYTE>(*s); }
UBYTE FOLDAT(const TEXT *s) { return FOLDTAB[BYTEAT(s)]; }

// Walks both strings while the keys of their bytes agree and neither ends;
// returns the difference of the keys where the walk stopped.
INT COMPARE(const TEXT *a, const TEXT *b, UBYTE (*key)(const TEXT *)) {
  while (*a != 0 && key(a) == key(b)) {
    ++a;
    ++b;
  }
  return static_cast<INT>(key(a) - key(b));
}

} // namespace

INT Y_SLEN(const TEXT *s) {
  const TEXT *end = s;
  while (*end != 0)
    ++end;
  return static_cast<INT>(end - s);
}

TEXT *Y_SCPY(TEXT *dst, const TEXT *src) {
  while ((*dst = *src++) != 0)
    ++dst;
  return dst;
}

TEXT *Y_SCAT(TEXT *dst, const TEXT *src) {
  return Y_SCPY(dst + Y_SLEN(dst), src);
}

TEXT *Y_SCPYMV(TEXT *dst, const TEXT *const *strings) {
  for (; *strings != nullptr; ++strings)
    dst = Y_SCPY(dst, *strings);
  return dst;
}

INT Y_SCMP(const TEXT *a, const TEXT *b) { return COMPARE(a, b, BYTEAT); }

INT Y_SCMPI(const TEXT *a, const TEXT *b) { return COMPARE(a, b, FOLDAT); }

INT Y_SLOC(const TEXT *s, INT value) {
  for (INT i = 0; s[i] != 0; ++i)
    if (BYTEAT(s + i) == value)
      return i;
  return -1;
}

INT Y_SLOCR(const TEXT *s, INT value) {
  if (value == 0)
    return -1;
  for (INT i = Y_SLEN(s); i > 0; --i)
    if (BYTEAT(s + i - 1) == value)
      return static_cast<INT>(i - 1);
  return -1;
}
