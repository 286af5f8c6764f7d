// The start-up: lays out the data segment, checks memory and the DOS
// version, starts the heap and the environment copy and calls MAIN; the
// exit chain, abort and panic.
#include "msdos/y_msdos.h"

#include "env/y_env.h"
#include "io/y_io.h"
#include "mem/y_mem.h"
#include "pc.h"
#include "str/y_str.h"
#include "text/y_text.h"
#include "ydos.h"

UBYTE *Y_DSEG;
UWORD Y_MAXDATA = 0x0FFF;
LONG Y_MNEED = 4096;
UWORD Y_STACK = 0x1000;
UWORD Y_PSP;
UWORD Y_DOS;
UWORD STACKFRAMEBASE;
UWORD STACKFRMPTR;
UWORD Y_TOP;
Y_QNODE EXITQUEUE = {&EXITQUEUE, &EXITQUEUE};

namespace {

void NOTHING() {}

constexpr UWORD MINDOS = 0x0314; // 3.20 as major * 256 + minor
constexpr UWORD STACKFILL = 0x5555;
const TEXT NOMEMORY[] = "\r\nINSUFFICIENT MEMORY\r\n$";

// The exit record whose routine is running, so that an exit started from
// inside an exit routine goes on behind it instead of starting again.
Y_QNODE *RUNNINGEXIT;

// Segment just past the program's memory, from the program prefix.
UWORD MEMORYTOP(UWORD psp) {
  auto *prefix = static_cast<const UBYTE *>(PC_REALPTR(psp, PSP_MEMTOP, 2));
  return static_cast<UWORD>(prefix[0] | (prefix[1] << 8));
}

UWORD DATAPARAGRAPHS(UWORD psp) {
  UWORD paras = static_cast<UWORD>(MEMORYTOP(psp) - PC_DS());
  if (paras >= 0x1000)
    paras = 0x0FFF;
  if (paras > Y_MAXDATA)
    paras = Y_MAXDATA;
  return paras;
}

bool HEAPFITS(UWORD heapEnd) {
  return (static_cast<ULONG>(Y_MNEED) >> 16) == 0 &&
         static_cast<UWORD>(heapEnd - Y_STATICTOP) >=
             static_cast<UWORD>(Y_MNEED);
}

UWORD DOSVERSION() {
  Y_REGS r{};
  Y_DOSCALL(DOSFN_VERSION, r);
  return static_cast<UWORD>(r.AX);
}

bool VERSIONOK(UWORD version) {
  UWORD comparable =
      static_cast<UWORD>(((version & 0xFF) << 8) | (version >> 8));
  return comparable >= MINDOS;
}

void FILLSTACK(UWORD heapEnd) {
  for (UWORD i = 0; i < Y_STACK / 2; ++i)
    Y_POKEW(static_cast<UWORD>(heapEnd + 2 * i), STACKFILL);
}

} // namespace

void (*STARTHOOK)() = NOTHING;

void Y_ENTRY(UWORD es) {
  PC_CLI();
  Y_DSEG = static_cast<UBYTE *>(PC_REALPTR(PC_DS(), 0, 0x10000));
  Y_POKEW(0, Y_NPTRVALUE);
  Y_PSP = es;
  UWORD paras = DATAPARAGRAPHS(es);
  Y_TOP = static_cast<UWORD>(paras * 16);
  // A segment below the static area would wrap the unsigned difference.
  if (Y_TOP <= Y_STATICTOP ||
      static_cast<UWORD>(Y_TOP - Y_STATICTOP) <= Y_STACK)
    Y_ABORT(NOMEMORY, 1);
  PC_STI();

  Y_REGS resize{};
  resize.ES = es;
  resize.BX = static_cast<UWORD>((PC_DS() - es) + paras);
  Y_DOSCALL(DOSFN_RESIZE, resize);

  UWORD heapEnd = static_cast<UWORD>(Y_TOP - Y_STACK);
  if (!HEAPFITS(heapEnd))
    Y_ABORT(NOMEMORY, 1);
  Y_AINIT(Y_DPTR(Y_STATICTOP), Y_DPTR(heapEnd));
  STACKFRAMEBASE = STACKFRMPTR = heapEnd;
  FILLSTACK(heapEnd);

  UWORD version = DOSVERSION();
  if (!VERSIONOK(version))
    Y_ABORT(NOMEMORY, 1);
  Y_DOS = version;

  STARTHOOK();
  Y_INITENV();
  Y_EXIT(MAIN());
}

void Y_ABORT(const TEXT *message, INT code) {
  Y_REGS r{};
  r.DX = Y_PTRARG(message);
  Y_DOSCALL(DOSFN_DISPLAYSTRING, r);
  Y_EXIT(code);
}

void Y_EXIT(INT code) {
  Y_DOEXIT();
  Y_REGS r{};
  r.AX = static_cast<UBYTE>(code);
  Y_DOSCALL(DOSFN_TERMINATE, r);
  for (;;) // DOS does not return from function 4Ch
    ;
}

void Y_ONEXIT(Y_EXITREC *record, void (*routine)()) {
  record->ROUTINE = routine;
  Y_ENQUE(&record->NODE, &EXITQUEUE);
}

void Y_DOEXIT() {
  Y_QNODE *node = RUNNINGEXIT ? RUNNINGEXIT->NEXT : EXITQUEUE.NEXT;
  while (node != &EXITQUEUE) {
    RUNNINGEXIT = node;
    reinterpret_cast<Y_EXITREC *>(node)->ROUTINE();
    node = node->NEXT;
  }
  RUNNINGEXIT = nullptr;
}

void Y_PANIC(UINT code) {
  TEXT line[40];
  TEXT *p = Y_SCPY(line, "\r\nYLIB UNRECOVERABLE ERROR ");
  p += Y_GTOB(p, static_cast<UINT>(code >> 10), 16);
  *p++ = ' ';
  p += Y_GTOB(p, static_cast<UINT>(code & 0x3FF), 16);
  *p++ = '$';
  *p = 0;
  Y_ABORT(line, 1);
}

void Y_DISABL(UWORD *saved) {
  *saved = PC_PUSHF();
  PC_CLI();
}

void Y_RESTOR(UWORD saved) { PC_POPF(saved); }
