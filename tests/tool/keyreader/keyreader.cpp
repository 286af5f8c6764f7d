// A program that reads the console as its command line says, one letter a
// step, and writes what each step got to standard output, for the tests
// that run it on a terminal of its own:
//   1, 6, 7, 8  DOS's 01h, 06h (DL = FFh), 07h, 08h: "N:AL" ("6:-AL" when
//               06h finds no key)
//   r           standard input's console into raw mode (4401h)
//   g           Y_GETCH: "g:key"
//   l           a line by 0Ah: "l:[line]"
//   x, p        Y_EXIT(3), Y_PANIC
// The steps' answers are separated by spaces; the program ends with 0.
#include "env/y_env.h"
#include "io/y_io.h"
#include "msdos/y_msdos.h"
#include "screen/y_screen.h"
#include "str/y_str.h"

namespace {

constexpr UBYTE IOCTL = 0x44, LINEINPUT = 0x0A;
constexpr UWORD GETINFO = 0x4400, SETINFO = 0x4401, RAWBIT = 0x20;
constexpr UWORD ZF = 0x40;

void KEYFUNCTION(TEXT step) {
  Y_REGS r{};
  r.DX = 0xFF;
  UINT flags = Y_DOSCALL(static_cast<UBYTE>(step - '0'), r);
  if (step == '6' && (flags & ZF))
    Y_PRINT("6:-%d ", INT{static_cast<UBYTE>(r.AX)});
  else
    Y_PRINT("%c:%d ", INT{step}, INT{static_cast<UBYTE>(r.AX)});
}

void MAKERAW() {
  Y_REGS r{};
  r.AX = GETINFO;
  Y_DOSCALL(IOCTL, r);
  r.DX = (r.DX & 0xFF) | RAWBIT;
  r.AX = SETINFO;
  Y_DOSCALL(IOCTL, r);
}

void LINE() {
  UBYTE buffer[42] = {40};
  Y_REGS r{};
  r.DX = Y_PTRARG(buffer);
  Y_DOSCALL(LINEINPUT, r);
  buffer[2 + buffer[1]] = 0;
  Y_PRINT("l:[%s] ", reinterpret_cast<const TEXT *>(buffer + 2));
}

} // namespace

INT MAIN() {
  TEXT steps[128];
  Y_GETCOM(steps);
  for (const TEXT *step = steps; *step; ++step) {
    switch (*step) {
    case ' ':
      break;
    case 'r':
      MAKERAW();
      break;
    case 'g':
      Y_PRINT("g:%d ", Y_GETCH());
      break;
    case 'l':
      LINE();
      break;
    case 'x':
      Y_EXIT(3);
    case 'p':
      Y_PANIC(Y_PANIC_STDIN);
    default:
      KEYFUNCTION(*step);
    }
  }
  return 0;
}
