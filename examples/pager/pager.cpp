// Pager: shows a text file a screen at a time on the whole screen. Up and
// Down move by a line, PgUp and PgDn by a page, Home and End go to the
// start and the end; Esc (or the end of the input) quits. The keys come as
// a PC keyboard gives them, 00h and the scan code for the extended ones.
// As on DOS, standard input's console is put into raw mode so that its
// keys come as they are pressed, without echo, and back into cooked mode
// at the end.
//
//   PAGER file
#include "env/y_env.h"
#include "file/y_file.h"
#include "io/y_io.h"
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "screen/y_screen.h"
#include "str/y_str.h"
#include "text/y_text.h"

namespace {

constexpr INT COLUMNS = 80, ROWS = 25, PAGE = ROWS - 1; // the last: status
constexpr INT MAXLINES = 500;
constexpr INT ESC = 0x1B;
constexpr UBYTE IOCTL = 0x44; // DOS's device control, function 44h
constexpr UWORD GETINFO = 0x4400, SETINFO = 0x4401;
constexpr UWORD DEVICE = 0x0080, RAWMODE = 0x0020; // bits of the device word
constexpr INT UP = 0x48, DOWN = 0x50, PGUP = 0x49, PGDN = 0x51, HOME = 0x47,
              END = 0x4F; // scan codes

struct LINE {
  TEXT TEXT_[COLUMNS];
  INT LENGTH;
};
LINE LINES[MAXLINES];
INT COUNT;
HANDLE SCREEN;

[[noreturn]] void FAIL(const TEXT *what, INT err) {
  TEXT text[Y_ERRSLEN];
  Y_ERRS(text, err);
  Y_PRINTF("PAGER: %s: %s\r\n", what, static_cast<const TEXT *>(text));
  Y_EXIT(1);
}

const TEXT *FILENAME(TEXT *commandLine) {
  Y_GETCOM(commandLine);
  TEXT *word = nullptr;
  struct Y_GETFLG words {};
  words.ARGM = 1;
  words.ARGP = &word;
  INT err = Y_GETFLG(commandLine, "", &words);
  if (err == 0 && words.ARGC == 0)
    err = Y_EARGS;
  if (err != 0)
    FAIL("usage: PAGER file", err);
  return word;
}

// The file's first MAXLINES lines, each cut to the screen's width.
void READLINES(const TEXT *name) {
  HANDLE file = 0;
  if (INT err = Y_OPEN(&file, name, Y_OMOPEN | Y_OMTEXT))
    FAIL(name, err);
  TEXT line[Y_MAXLINE];
  INT length = 0;
  while (COUNT < MAXLINES && (length = Y_READ(file, line, Y_MAXLINE)) >= 0) {
    LINE &l = LINES[COUNT++];
    l.LENGTH = length < COLUMNS ? length : COLUMNS;
    Y_BCPY(l.TEXT_, line, static_cast<UINT>(l.LENGTH));
  }
  Y_CLOSE(file);
  if (length < 0 && length != Y_EEOF)
    FAIL(name, length);
}

void CONTROL(INT function, INT p0 = 0, INT p1 = 0, INT p2 = 0, INT p3 = 0) {
  INT parameters[6] = {p0, p1, p2, p3, 0, 0};
  Y_IOW(SCREEN, Y_IOCONTROL, Y_PTRARG(&function), Y_PTRARG(parameters));
}

void DRAW(INT top) {
  CONTROL(SCR_CLEAR, 0, 0, COLUMNS, ROWS);
  for (INT row = 0; row < PAGE && top + row < COUNT; ++row) {
    CONTROL(SCR_SETCUR, 0, row);
    Y_WRITE(SCREEN, LINES[top + row].TEXT_, LINES[top + row].LENGTH);
  }
  TEXT status[COLUMNS];
  INT first = static_cast<INT>(top + 1);
  INT last = top + PAGE < COUNT ? static_cast<INT>(top + PAGE) : COUNT;
  INT n = Y_FORMAT(status, "lines %d-%d of %d   Esc quits", first, last, COUNT);
  CONTROL(SCR_SETCUR, 0, PAGE);
  CONTROL(SCR_STYLE, 2);
  Y_WRITE(SCREEN, status, n);
  CONTROL(SCR_STYLE, 0);
}

// Sets or clears the raw-mode bit of standard input's device word.
void RAWINPUT(bool raw) {
  Y_REGS r{};
  r.AX = GETINFO;
  if ((Y_DOSCALL(IOCTL, r) & PC_CF) || !(r.DX & DEVICE))
    return; // a file gives its bytes as they stand
  UWORD info = static_cast<UWORD>(r.DX & 0xFF & ~RAWMODE);
  r.AX = SETINFO;
  r.DX = raw ? static_cast<UWORD>(info | RAWMODE) : info;
  Y_DOSCALL(IOCTL, r);
}

// The first line shown after the key, kept within the file.
INT MOVED(INT top, INT scan) {
  struct MOVE {
    INT SCAN, BY;
  } static const MOVES[] = {{UP, -1},     {DOWN, 1},         {PGUP, -PAGE},
                            {PGDN, PAGE}, {HOME, -MAXLINES}, {END, MAXLINES}};
  INT lastTop = COUNT > PAGE ? COUNT - PAGE : 0;
  for (const MOVE &m : MOVES)
    if (m.SCAN == scan)
      top += m.BY;
  return top < 0 ? 0 : top > lastTop ? lastTop : top;
}

} // namespace

INT MAIN() {
  Y_INST(&Y_FILE, &Y_SCREEN);
  TEXT commandLine[128];
  READLINES(FILENAME(commandLine));
  if (INT err = Y_OPEN(&SCREEN, "SCR:", 0))
    FAIL("SCR:", err);
  CONTROL(SCR_WINDOW, 0, 0, COLUMNS, ROWS);
  CONTROL(SCR_SCROLLING, 1);
  CONTROL(SCR_CURSOR, 0);
  INT top = 0;
  DRAW(top);
  RAWINPUT(true);
  for (INT key; (key = Y_GETCH()) != ESC && key != Y_ENDINPUT;)
    if (key == 0) // an extended key: its scan code follows
      DRAW(top = MOVED(top, Y_GETCH()));
  RAWINPUT(false);
  CONTROL(SCR_CURSOR, 1);
  Y_CLOSE(SCREEN);
  Y_EXIT(0);
}
