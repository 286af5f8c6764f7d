// Karvo: repairs a Lotus 1-2-3 WK1 worksheet by cutting the file right
// behind its first end record. It walks the records from the first byte,
// shows a running count on the screen, and sets the end of the file at the
// position reached.
#include "env/y_env.h"
#include "file/y_file.h"
#include "io/y_io.h"
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "screen/y_screen.h"
#include "str/y_str.h"
#include "text/y_text.h"
#include "version.h"

#include <algorithm>
#include <iterator>

namespace {

const TEXT SCREENNAME[] = "SCR:";
const TEXT DEFAULTEXT[] = ".WK1";
// An existing binary file with write access, which setting the end needs,
// and the bit that the design sets beside it.
constexpr UWORD WORKSHEETMODE = Y_OMOPEN | Y_OMWRITE | Y_OMSPARE;
// Every worksheet of this family begins with a beginning-of-file record:
// type 0, or Works' own type 00FFh.
constexpr UINT BOFRECORDS[] = {0x0000, 0x00FF};
constexpr UINT ENDRECORD = 1;
constexpr INT HEADERSIZE = 4;
constexpr INT BUFSIZE = 1024;
// The most that the file device reads in one request; longer bodies are
// refused by it, and so by the tool.
constexpr UINT MAXBODY = 16384;
// DOS's sharing violation, which the stand-in answers to a cut when another
// program has changed the file since it was read.
constexpr LONG SHARINGVIOLATION = 32;

HANDLE FCB;
HANDLE WINHANDLE;
TEXT BUF[BUFSIZE];
TEXT FILENAME[128];

[[noreturn]] void PANIC(const TEXT *MESS, INT ERR) {
  if (ERR != 0) {
    TEXT EBUF[64];
    Y_ERRS(EBUF, ERR);
    Y_PRINTF("");
    Y_PRINTF("Ylib error %s", static_cast<const TEXT *>(EBUF));
  }
  Y_PRINTF("FAILED - %s", MESS);
  Y_CLOSE(FCB);
  Y_CLOSE(WINHANDLE);
  Y_EXIT(1);
}

// Formats a text of at most 80 bytes and shows it on the screen.
template <class... A> void PRNTF(Y_FMT<A...> FMT, A... args) {
  TEXT ABUF[80];
  INT L = Y_FORMAT(ABUF, FMT, args...);
  Y_WRITE(WINHANDLE, ABUF, L);
}

// Reads NBYTES (1 to BUFSIZE) into BUF: 0 when all were read, 1 when the
// file was already at its end.
INT LREADBYTES(INT NBYTES) {
  INT LEN = Y_READ(FCB, BUF, NBYTES);
  if (LEN == NBYTES)
    return 0;
  if (LEN > 0)
    PANIC("Unexpected EOF", 0);
  if (LEN == Y_EEOF)
    return 1;
  PANIC("Reading from file", LEN);
}

// Passes over a record body of LEN bytes, in pieces that fit BUF.
void SKIPBODY(UINT LEN) {
  if (LEN > MAXBODY)
    PANIC("Reading from file", Y_EARGS);
  bool first = true;
  while (LEN > 0) {
    INT piece = LEN < BUFSIZE ? static_cast<INT>(LEN) : BUFSIZE;
    if (LREADBYTES(piece) == 1)
      PANIC(first ? "Truncated record" : "Unexpected EOF", 0);
    LEN = static_cast<UINT>(LEN - piece);
    first = false;
  }
}

void GETANDPARSECOMMANDLINE() {
  Y_GETCOM(BUF);
  Y_SCONF(BUF);
  TEXT *PNAM = nullptr;
  struct Y_GETFLG FNAM {};
  FNAM.ARGM = 1;
  FNAM.ARGP = &PNAM;
  INT RET = Y_GETFLG(BUF, "", &FNAM);
  if (RET != 0 || FNAM.ARGC == 0)
    PANIC("Usage: Karvo fileName[.wk1]", 0);
  RET = Y_FPARSE(PNAM, DEFAULTEXT, FILENAME, nullptr);
  if (RET != 0)
    PANIC("Parsing file name", RET);
}

void OPENFILE() {
  INT RET = Y_OPEN(&FCB, FILENAME, WORKSHEETMODE);
  if (RET != 0)
    PANIC("Opening file", RET);
}

UINT WORDAT(INT offset) {
  return static_cast<UINT>(static_cast<UBYTE>(BUF[offset]) |
                           (static_cast<UBYTE>(BUF[offset + 1]) << 8));
}

bool ISBOFRECORD(UINT TYPE) {
  return std::find(std::begin(BOFRECORDS), std::end(BOFRECORDS), TYPE) !=
         std::end(BOFRECORDS);
}

// Walks the records up to and with the first end record: true when it was
// found, false when the file ended at a record boundary first. A file that
// does not begin as a worksheet is left alone: its bytes mean something else.
bool READRECORDS() {
  // A full worksheet holds more records than 16 bits can count.
  ULONG RCOUNT = 0;
  for (;;) {
    if (LREADBYTES(HEADERSIZE) == 1)
      return false;
    UINT TYPE = WORDAT(0);
    UINT LEN = WORDAT(2);
    if (RCOUNT == 0 && !ISBOFRECORD(TYPE))
      PANIC("Not a worksheet", 0);
    PRNTF("\rRecord %U", Y_UL(RCOUNT));
    ++RCOUNT;
    SKIPBODY(LEN);
    if (TYPE == ENDRECORD)
      return true;
  }
}

void TRUNCATEHERE() {
  LONG POS = 0;
  INT RET = Y_SEEK(FCB, Y_SEEKCUR, &POS);
  if (RET != 0)
    PANIC("Finding the end of the worksheet", RET);
  RET = Y_IOW(FCB, Y_IOSETEOF, Y_PTRARG(&POS));
  if (RET == Y_EOS && Y_OSERR == SHARINGVIOLATION)
    PANIC("The file changed while it was read; it was not cut", 0);
  if (RET != 0)
    PANIC("Setting the end of file", RET);
}

// Once the file is cut, a failing close must not read as a run that
// changed nothing.
void CLOSECUTFILE() {
  INT RET = Y_CLOSE(FCB);
  FCB = 0;
  if (RET != 0)
    PANIC("The file was cut, but closing it failed", RET);
}

} // namespace

INT MAIN() {
  Y_INST(&Y_FILE, &Y_SCREEN);
  if (Y_OPEN(&WINHANDLE, SCREENNAME, 0) != 0)
    PANIC("opening screen", 0);
  PRNTF("Karvo %s Copyright (c) 1992 the Karvo authors\r\n", KARVO_VERSION);
  PRNTF("\r\n");
  GETANDPARSECOMMANDLINE();
  OPENFILE();
  // Without an end record there is nothing to cut off: a cut at the end
  // reached would drop what another program appended meanwhile.
  if (READRECORDS()) {
    TRUNCATEHERE();
    CLOSECUTFILE();
  }
  Y_CLOSE(FCB);
  Y_CLOSE(WINHANDLE);
  Y_EXIT(0);
}
