// The terminal mirror, which shows the screen on the user's terminal when
// standard output is one: the drawing (mirror.cpp), the looks of cells
// (looks.cpp) and the terminal it draws on (terminal.cpp). The web page's
// display (page/display.cpp) shows the same looks.
#pragma once

#include "ytypes.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

// ---- The drawing (mirror.cpp; in a web page, page/display.cpp) ------------
struct MIRROR_ORIGIN {
  UBYTE ROW, COLUMN; // where the terminal's cursor stands, on the 80x25 screen
};
// Finds the terminal and its cursor; row 0, column 0 when there is none.
MIRROR_ORIGIN MIRROR_OPEN();
// Takes the screen as the BIOS left it as what the terminal shows, and
// starts showing the program's changes.
void MIRROR_START();
void MIRROR_BELL();
// The timer's turn: draws what changed and sets the timer for the next.
void MIRROR_TICK();

// ---- Looks (looks.cpp) ---------------------------------------------------
// A cell as the terminal shows it: glyph, colours and flags in one word, so
// that cells that look the same compare equal (a blank's foreground does not
// show). The glyph is bits 0-7; the foreground bits 8-15 and the background
// bits 16-23, each a colour in the PC's order or 16 for the terminal's own;
// the flags bits 24-31: 1 bold, 2 underline, 4 blink, 8 reverse. The web
// page reads frames of them.
typedef std::uint32_t MIRROR_LOOK;
constexpr MIRROR_LOOK MIRROR_KEPT = 0xFFFFFFFF;  // the terminal's own text
constexpr MIRROR_LOOK MIRROR_PLAIN = 0x00101020; // a space, terminal colours
// The looks of the page's cells, for the adapter and blink mode in effect.
void MIRROR_LOOKS(const UBYTE *page, MIRROR_LOOK *out);
MIRROR_LOOK MIRROR_STYLEOF(MIRROR_LOOK look); // without the glyph
// A look in the terminal's own colours, its flags kept.
MIRROR_LOOK MIRROR_UNCOLOURED(MIRROR_LOOK look);
// Ordinary text, visibly: not blank and not the terminal's own.
bool MIRROR_INKED(MIRROR_LOOK look);
// The terminal's control that selects a look's colours and flags.
std::string MIRROR_SGR(MIRROR_LOOK style);
void MIRROR_BUILDGLYPHS();
const std::string &MIRROR_GLYPH(UBYTE code); // UTF-8 of a code page 850 code
const std::string &MIRROR_GLYPHOF(MIRROR_LOOK look);

// The display's cadence: the timer comes this long after each frame drawn,
// so that a change shows within about that time and frames come no faster.
constexpr long MIRROR_FRAMENS = 30'000'000;

// ---- The terminal (terminal.cpp) -----------------------------------------
struct MIRROR_TERMINAL {
  int FD = -1; // standard output, a terminal
  int IN = -1; // the same terminal opened for reading its answers
  int HEIGHT = 24, WIDTH = 80;
  bool COLOURS = true; // false: looks are drawn without their colours
  volatile sig_atomic_t RESIZED = 0; // SIGWINCH came: the size may differ
};
extern MIRROR_TERMINAL MIRROR_TERM;

// Opens the terminal behind standard output, reads its size and makes
// SIGINT, SIGTERM, SIGHUP and SIGQUIT put it right before they end the
// process; false when standard output is no terminal.
bool MIRROR_OPENTERMINAL();
long long MIRROR_NOWNS();
bool MIRROR_WRITEALL(int fd, const char *p, std::size_t n);
void MIRROR_READSIZE();
// Asks the terminal where its cursor stands (0-based, within its size);
// false when it cannot be asked without taking keys typed ahead, or gives
// no answer that fits.
bool MIRROR_QUERYCURSOR(int &row, int &column);
// Takes an answer to the question that came too late off the terminal's
// input, waiting a little for it, so that it does not reach the next
// reader; keys that come with it are put back.
void MIRROR_TAKELATEREPORT();
// The bytes that put the terminal right (colours, cursor, place) should the
// process end by a signal from now on.
void MIRROR_SETRESTORE(const std::string &bytes);
// Keys typed while the mirror asked the terminal where its cursor stands
// that could not be put back into the terminal's input: the first `count`
// of them for a console read from host descriptor `fd` when that is the
// same terminal, their count returned; 0 when there are none.
UWORD MIRROR_TYPEAHEAD(int fd, UBYTE *out, UWORD count);
