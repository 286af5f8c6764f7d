// The console: line-oriented text on DOS's standard handles, through the
// DOS file services (function 40h on handle 1, 3Fh on handle 0).
#include "screen/y_screen.h"

#include "io/y_io.h"
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "str/y_str.h"
#include "text/y_text.h"
#include "ydos.h"

namespace {

constexpr UWORD STDIN = 0;
constexpr UWORD STDOUT = 1;
constexpr UINT GETSREAD = Y_GETSBUF - 1; // bytes that one Y_GETS asks for

constexpr TEXT CR = '\r';
constexpr TEXT LF = '\n';
constexpr TEXT BACKSPACE = '\b';
const TEXT ENDOFLINE[] = "\r\n";
const TEXT ERASE[] = "\b \b";

// Every console output: 0, the error code of the DOS write, or -37 when
// DOS took only part of the bytes (standard output on a full disk).
INT CONOUT(const TEXT *buffer, UINT count) {
  Y_REGS r{};
  Y_DOSFN(r, DOSFN_WRITE);
  r.BX = STDOUT;
  r.CX = count;
  r.DX = Y_PTRARG(buffer);
  if (INT err = Y_INTMS(&r, &r))
    return err;
  return static_cast<UINT>(r.AX) < count ? Y_EDISKFULL : 0;
}

// Reads up to `count` bytes of standard input; the count read (never more
// than asked for, whatever DOS answers). A failed read ends the process.
UINT CONIN(TEXT *buffer, UINT count) {
  Y_REGS r{};
  Y_DOSFN(r, DOSFN_READ);
  r.BX = STDIN;
  r.CX = count;
  r.DX = Y_PTRARG(buffer);
  if (Y_INTMS(&r, &r) != 0)
    Y_PANIC(Y_PANIC_STDIN);
  UINT n = static_cast<UINT>(r.AX);
  return n < count ? n : count;
}

} // namespace

INT Y_PUTS(const TEXT *string) {
  TEXT line[Y_PUTSMAX + sizeof ENDOFLINE];
  UINT n = static_cast<UINT>(Y_SLEN(string));
  if (n > Y_PUTSMAX)
    n = Y_PUTSMAX;
  TEXT *end = Y_BCPY(line, string, n);
  Y_SCPY(end, ENDOFLINE);
  return CONOUT(line, static_cast<UINT>(n + 2));
}

INT Y_PUTCH(INT c) {
  TEXT byte = static_cast<TEXT>(c);
  return CONOUT(&byte, 1);
}

INT Y_VPRINT(const TEXT *format, const Y_ARG *args, std::size_t count) {
  TEXT text[Y_PRINTBUF];
  std::size_t n = Y_ATOBN(text, sizeof text, format, args, count);
  return CONOUT(text, static_cast<UINT>(n));
}

INT Y_GETS(TEXT *buffer) {
  *buffer = 0;
  UINT n = CONIN(buffer, GETSREAD);
  if (n == 0)
    return 1;
  buffer[n] = 0;
  if (n >= 2 && buffer[n - 2] == CR && buffer[n - 1] == LF)
    buffer[n - 2] = 0;
  return 0;
}

INT Y_GETCH() {
  TEXT byte;
  return CONIN(&byte, 1) == 0 ? Y_ENDINPUT : static_cast<INT>(byte);
}

// Keys: CR (or the end of input) ends the line, a backspace takes the last
// character off, a printable character is stored and echoed while there is
// room; anything else is ignored without echo.
INT Y_GETL(const TEXT *prompt, TEXT *buffer, UINT max) {
  Y_PRINT("%s", prompt);
  UINT i = 0;
  for (INT c; (c = Y_GETCH()) != CR && c != Y_ENDINPUT;) {
    if (c == BACKSPACE) {
      if (i > 0) {
        --i;
        CONOUT(ERASE, sizeof ERASE - 1);
      }
    } else if (i < max && Y_ISPRINT(c)) {
      buffer[i++] = static_cast<TEXT>(c);
      Y_PUTCH(c);
    }
  }
  CONOUT(ENDOFLINE, sizeof ENDOFLINE - 1);
  buffer[i] = 0;
  return static_cast<INT>(i);
}
