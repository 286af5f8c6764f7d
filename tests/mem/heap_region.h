// Where the heap lies in the data segment, for the heap's tests.
#pragma once

#include "mem/y_mem.h"
#include "msdos/y_msdos.h"

struct REGION {
  UWORD BASE;
  UWORD TOP; // the guard word
};

inline REGION HEAPREGION() {
  void *base = nullptr;
  UINT size = Y_ALLSPACE(&base);
  return {Y_OFF(base), UWORD(Y_OFF(base) + size)};
}

// The block of a caller's pointer: its size word is in front of the data.
inline UWORD BLOCKOF(const void *p) { return UWORD(Y_OFF(p) - 2); }
