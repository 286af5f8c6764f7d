// Counting semaphores in a fixed table of four. Counts change only with
// interrupts disabled, since an interrupt routine may signal at any time.
#include "io/y_io.h"

#include "mem/y_mem.h"

INT ALLCHK = 1;

namespace {

constexpr INT FREESLOT = INT(0x8000);
constexpr UINT SEMAPHORES = 4;

INT SEMTAB[SEMAPHORES] = {FREESLOT, FREESLOT, FREESLOT, FREESLOT};

INT *SEMCHK(INT number) {
  UINT index = static_cast<UINT>(number);
  if (index >= SEMAPHORES || SEMTAB[index] == FREESLOT)
    Y_PANIC(Y_PANIC_SEMNUMBER);
  return &SEMTAB[index];
}

// Reads the count from memory: only an interrupt routine changes it while
// the main flow spins.
INT COUNTNOW(const INT *count) {
  return *static_cast<const volatile INT *>(count);
}

// The wait that has to block: spins until an interrupt routine's signal
// brings the count back to 0. Kept out of line, so that the wait that takes
// a signal at once, which every wait of this program is, stays small.
[[gnu::noinline]] void BLOCK(const INT *count) {
  if (ALLCHK)
    Y_ALLCHK();
  while (COUNTNOW(count) < 0) {
    if (Y_NPTRCHK() != Y_NPTRVALUE)
      Y_PANIC(Y_PANIC_NULLPTR);
    PC_PAUSE();
  }
}

} // namespace

INT Y_SEMCRT(INT initial) {
  if (initial < 0)
    Y_PANIC(Y_PANIC_SEMCOUNT);
  UWORD flags;
  Y_DISABL(&flags);
  INT number = -1;
  for (UINT i = 0; i < SEMAPHORES && number < 0; ++i)
    if (SEMTAB[i] == FREESLOT) {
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
  *slot = FREESLOT;
  Y_RESTOR(flags);
}

INT *Y_SEMINC(INT number, INT amount) {
  INT *count = SEMCHK(number);
  UWORD flags;
  Y_DISABL(&flags);
  *count = static_cast<INT>(*count + amount);
  Y_RESTOR(flags);
  return count;
}

INT *Y_SIGNAL(INT number) { return Y_SEMINC(number, 1); }

void Y_SWAIT(INT number) {
  const INT *count = Y_SEMINC(number, -1);
  if (*count < 0)
    BLOCK(count);
}
