// The screen as a program life sees it: the cells of video memory and the
// CRT controller's cursor, read through the platform interface after the
// screen device has been installed.
#pragma once

#include "pc.h"
#include "screen/y_screen.h"

#include <string>

namespace screenview {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;
constexpr UWORD MONOBLANK = 0x1020; // attribute, character
constexpr UWORD COLOURBLANK = 0x0F20;

inline UBYTE *VRAM() {
  return static_cast<UBYTE *>(PC_REALPTR(Y_RSEG, 0, COLUMNS * ROWS * 2));
}
inline UBYTE CHARAT(int x, int y) { return VRAM()[(y * COLUMNS + x) * 2]; }
inline UBYTE ATTRAT(int x, int y) { return VRAM()[(y * COLUMNS + x) * 2 + 1]; }
inline UWORD CELLAT(int x, int y) {
  return static_cast<UWORD>(ATTRAT(x, y) << 8 | CHARAT(x, y));
}
inline void PUTCELL(int x, int y, UBYTE c, UBYTE attr = 0x07) {
  VRAM()[(y * COLUMNS + x) * 2] = c;
  VRAM()[(y * COLUMNS + x) * 2 + 1] = attr;
}

// Characters of row y from column x on, n of them.
inline std::string TEXTAT(int x, int y, int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += static_cast<char>(CHARAT(x + i, y));
  return s;
}
// The whole row without its trailing blanks.
inline std::string ROW(int y) {
  std::string s = TEXTAT(0, y, COLUMNS);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Fills the whole screen with blank cells of attribute 0x07.
inline void WIPE() {
  for (int y = 0; y < ROWS; ++y)
    for (int x = 0; x < COLUMNS; ++x)
      PUTCELL(x, y, ' ');
}

// The cursor location of the CRT controller (registers 14 and 15).
inline UWORD HWCURSOR() {
  PC_OUTB(CRTPORT, 14);
  UBYTE high = PC_INB(CRTPORT + 1);
  PC_OUTB(CRTPORT, 15);
  UBYTE low = PC_INB(CRTPORT + 1);
  return static_cast<UWORD>(high << 8 | low);
}

} // namespace screenview
