// Counting semaphores in a fixed table of four. Counts change only with
// interrupts disabled, since an interrupt routine may signal at any time.
#include "io/y_io.h"

#include "io/y_semtab.h"
#include "mem/y_mem.h"

INT ALLCHK = 1;

INT SEMTAB[SEMAPHORES] = {SEMFREE, SEMFREE, SEMFREE, SEMFREE};

namespace {

// Reads the count from memory: only an interrupt routine changes it while
// the main flow spins.
INT COUNTNOW(const INT *count) {
  return *static_cast<const volatile INT *>(count);
}

} // namespace

// Out of line, so that the wait that takes a signal at once, which every
// wait of this program is, stays small.
[[gnu::noinline]] void SEMBLOCK(const INT *count) {
  if (ALLCHK)
    Y_ALLCHK();
  while (COUNTNOW(count) < 0) {
    if (Y_NPTRCHK() != Y_NPTRVALUE)
      Y_PANIC(Y_PANIC_NULLPTR);
    PC_PAUSE();
  }
}

INT Y_SEMCRT(INT initial) {
  if (initial < 0)
    Y_PANIC(Y_PANIC_SEMCOUNT);
  UWORD flags;
  Y_DISABL(&flags);
  INT number = -1;
  for (UINT i = 0; i < SEMAPHORES && number < 0; ++i)
    if (SEMTAB[i] == SEMFREE) {
      SEMTAB[i] = initial;
      number = static_cast<INT>(i);
    }
  Y_RESTOR(flags);
  return number;
}

void Y_SEMDEL(INT number) {
  INT *slot = SEMCHK(number);
  UWORD flags;
  Y_DISABL(&flags);
  *slot = SEMFREE;
  Y_RESTOR(flags);
}

INT *Y_SEMINC(INT number, INT amount) { return SEMADD(number, amount); }

INT *Y_SIGNAL(INT number) { return SEMADD(number, 1); }

void Y_SWAIT(INT number) { SEMWAIT(number); }
