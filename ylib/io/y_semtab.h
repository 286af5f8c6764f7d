// Inside the I/O subsystem: the semaphore table and the change of a count,
// so that the wait and the signal that every request makes are made in line
// (a layout choice of the hot path, docs/DESIGN.md).
#pragma once

#include "msdos/y_msdos.h"
#include "ytypes.h"

#include <cstddef>

constexpr INT SEMFREE = INT(0x8000); // marks a free slot
constexpr UINT SEMAPHORES = 4;

// By semaphore number: the count, or SEMFREE.
extern INT SEMTAB[SEMAPHORES];

// The slot of a semaphore number; panic 0x8006 when the number is out of
// range (negative numbers too) or names a free slot. The number is widened
// once, so that the test and the slot's address share one register.
inline INT *SEMCHK(INT number) {
  std::size_t index = static_cast<UINT>(number);
  if (index >= SEMAPHORES || SEMTAB[index] == SEMFREE)
    Y_PANIC(Y_PANIC_SEMNUMBER);
  return SEMTAB + index;
}

// Y_SEMINC: adds to the count with interrupts disabled, since an interrupt
// routine may signal at any time.
inline INT *SEMADD(INT number, INT amount) {
  INT *count = SEMCHK(number);
  UWORD flags;
  Y_DISABL(&flags);
  *count = static_cast<INT>(*count + amount);
  Y_RESTOR(flags);
  return count;
}

// The wait that found no signal: spins until an interrupt routine's signal
// brings the count back to 0.
void SEMBLOCK(const INT *count);

// Y_SWAIT: takes one signal, blocking while there is none.
inline void SEMWAIT(INT number) {
  const INT *count = SEMADD(number, -1);
  if (*count < 0)
    SEMBLOCK(count);
}
