// DOS's console functions over the standard handles: character input with
// echo (01h), character output (02h), direct console input and output
// (06h), character input without echo (07h, 08h) and buffered line input
// (0Ah). Input is read through
// handle 0 as 3Fh reads it, a byte at a time; output goes through handle 1.
#include "dos/dos.h"

namespace {

constexpr UWORD STDIN = 0;
constexpr UBYTE BEL = 0x07, BS = 0x08, LF = 0x0A, CR = 0x0D, CTRLZ = 0x1A;
constexpr UBYTE INPUTREQUEST = 0xFF; // 06h: DL asks for a character

// The next key from standard input, the terminal read as `how` says; false
// at the end of the input or when it cannot be read.
bool NEXTKEY(UBYTE &key, DOS_CONSOLEREAD how = DOS_CONSOLEREAD::KEYS) {
  bool got = false;
  return DOS_READKEY(STDIN, key, got, how) == 0 && got;
}

void PUT(UBYTE c) { DOS_STDOUT(&c, 1); }

// Whether DOS shows what it reads: not when a host terminal has shown it.
bool ECHOES(DOS_CONSOLEREAD how) { return !DOS_TERMINALECHOES(STDIN, how); }

// Writes DL to standard output; AL = DL, as DOS leaves it.
void PUTDL(PC_FRAME *f) {
  UBYTE c = PC_LO(f->REGS.DX);
  PUT(c);
  PC_SETLO(f->REGS.AX, c);
  DOS_OK(f);
}

// ---- 0Ah --------------------------------------------------------------------
// The buffer: byte 0 its room in characters with the CR, byte 1 the count
// DOS stores, then the line and the CR that ends it.
constexpr std::size_t LB_ROOM = 0, LB_COUNT = 1, LB_TEXT = 2;

// A line of host text may end with LF alone; after a line that ended with
// CR, an LF that comes first is the rest of a CR LF and is skipped.
bool LASTENDEDWITHCR;

struct LINE {
  UBYTE *TEXT;
  UBYTE ROOM; // characters the line may hold before its CR
  UBYTE COUNT = 0;
  bool ECHO; // DOS shows what it reads; a host terminal has shown it
};

// Takes one key into the line, as DOS's line editor does: BS takes back a
// character, one beyond the room is refused with a beep.
void TAKE(LINE &line, UBYTE key) {
  static const UBYTE RUBOUT[] = {BS, ' ', BS};
  if (key == BS) {
    if (line.COUNT == 0)
      return;
    --line.COUNT;
    if (line.ECHO)
      DOS_STDOUT(RUBOUT, sizeof RUBOUT);
    return;
  }
  if (line.COUNT == line.ROOM) {
    PUT(BEL);
    return;
  }
  line.TEXT[line.COUNT++] = key;
  if (line.ECHO)
    PUT(key);
}

// Reads keys until CR (or LF, or the end of the input, where DOS would
// wait for ever); the line ends with CR, which is echoed.
void READLINE(LINE &line) {
  bool first = true;
  UBYTE key = 0;
  while (NEXTKEY(key, DOS_CONSOLEREAD::LINE) && key != CR) {
    bool restOfCRLF = first && LASTENDEDWITHCR && key == LF;
    first = false;
    if (restOfCRLF)
      continue;
    if (key == LF)
      break;
    TAKE(line, key);
  }
  LASTENDEDWITHCR = key == CR;
  line.TEXT[line.COUNT] = CR;
  if (line.ECHO)
    PUT(CR);
}

} // namespace

void DOS_CHAROUT(PC_FRAME *f) { PUTDL(f); }

// 06h: DL = FFh reads a character if one is there: AL = it with ZF clear,
// or AL = 0 with ZF set (a terminal in line mode has none to give until a
// line ends: then the call waits); any other DL is written.
void DOS_DIRECTCONSOLE(PC_FRAME *f) {
  if (PC_LO(f->REGS.DX) != INPUTREQUEST)
    return PUTDL(f);
  UBYTE key = 0;
  bool got = NEXTKEY(key, DOS_CONSOLEREAD::KEYIFTYPED);
  PC_SETLO(f->REGS.AX, got ? key : 0);
  if (got)
    f->FLAGS &= static_cast<UWORD>(~PC_ZF);
  else
    f->FLAGS |= PC_ZF;
  DOS_OK(f);
}

// 01h: AL = the next key, echoed to standard output unless the terminal
// has shown it; Ctrl-Z at the end of the input, not echoed.
void DOS_KEYECHO(PC_FRAME *f) {
  UBYTE key = 0;
  bool got = NEXTKEY(key);
  if (got && ECHOES(DOS_CONSOLEREAD::KEYS))
    PUT(key);
  PC_SETLO(f->REGS.AX, got ? key : CTRLZ);
  DOS_OK(f);
}

// 07h and 08h: AL = the next key, not echoed; Ctrl-Z at the end of the
// input.
void DOS_KEYINPUT(PC_FRAME *f) {
  UBYTE key = 0;
  PC_SETLO(f->REGS.AX, NEXTKEY(key) ? key : CTRLZ);
  DOS_OK(f);
}

void DOS_LINEINPUT(PC_FRAME *f) {
  UBYTE *buffer = Y_ARGPTR<UBYTE>(f->REGS.DX);
  if (buffer[LB_ROOM] == 0)
    return DOS_OK(f); // no room even for the CR: nothing is read
  LINE line{buffer + LB_TEXT, static_cast<UBYTE>(buffer[LB_ROOM] - 1), 0,
            ECHOES(DOS_CONSOLEREAD::LINE)};
  READLINE(line);
  buffer[LB_COUNT] = line.COUNT;
  DOS_OK(f);
}
