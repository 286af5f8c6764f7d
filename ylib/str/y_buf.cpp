// Counted byte buffers: folded comparison, overlapping copy, fill, search.
#include "str/y_str.h"

INT Y_BCMPI(const void *a, INT la, const void *b, INT lb) {
  auto *pa = static_cast<const UBYTE *>(a);
  auto *pb = static_cast<const UBYTE *>(b);
  INT n = la < lb ? la : lb;
  for (INT i = 0; i < n; ++i) {
    INT diff = static_cast<INT>(FOLDTAB[pa[i]] - FOLDTAB[pb[i]]);
    if (diff != 0)
      return diff;
  }
  return static_cast<INT>(la - lb);
}

// Copies forward when the destination lies below the source and backward
// otherwise, so that no byte is overwritten before it has been read.
TEXT *Y_BCPY(void *dst, const void *src, UINT count) {
  auto *d = static_cast<UBYTE *>(dst);
  auto *s = static_cast<const UBYTE *>(src);
  if (d < s) {
    for (UINT i = 0; i < count; ++i)
      d[i] = s[i];
  } else if (d > s) {
    for (UINT i = count; i > 0; --i)
      d[i - 1] = s[i - 1];
  }
  return static_cast<TEXT *>(dst) + count;
}

TEXT *Y_BFIL(void *dst, UINT count, INT value) {
  auto *d = static_cast<UBYTE *>(dst);
  for (UINT i = 0; i < count; ++i)
    d[i] = static_cast<UBYTE>(value);
  return static_cast<TEXT *>(dst) + count;
}

INT Y_BLOC(const void *buf, INT count, INT value) {
  auto *b = static_cast<const UBYTE *>(buf);
  for (INT i = 0; i < count; ++i)
    if (b[i] == value)
      return i;
  return -1;
}
