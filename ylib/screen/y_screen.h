/// \file
/// Screen and console: the screen device and its display primitives, and
/// line-oriented text input and output on DOS's standard handles.
#pragma once

#include "text/y_text.h"
#include "yrecords.h"
#include "ytypes.h"

#include <cstddef>

// ==== Console ==============================================================
// Output goes to standard output (handle 1), input comes from standard input
// (handle 0), both through the DOS file services, so that they follow DOS's
// redirection. Output routines return 0 or the negative error code of the
// write; a write that DOS takes only in part is not reported.

/// Limits of the console's buffers.
constexpr std::size_t Y_PUTSMAX = 255;  ///< characters of one Y_PUTS line
constexpr std::size_t Y_PRINTBUF = 256; ///< bytes of one Y_PRINT text
constexpr std::size_t Y_GETSBUF = 258;  ///< bytes of the caller's Y_GETS buffer

/// What Y_GETCH returns when standard input has no byte left.
constexpr INT Y_ENDINPUT = -1;

/// Writes the string and CR LF; a string longer than 255 characters is cut.
INT Y_PUTS(const TEXT *string);
/// Writes the low byte of `c`.
INT Y_PUTCH(INT c);
/// Worker of Y_PRINT.
INT Y_VPRINT(const TEXT *format, const Y_ARG *args, std::size_t count);
/// Formats as Y_ATOS does and writes the text without an end of line; a text
/// longer than 256 bytes is cut.
template <class... A> INT Y_PRINT(Y_FMT<A...> format, A... args) {
  ywords::List<A...> words(args...);
  return Y_VPRINT(format.STRING, words.words(), Y_NWORDS<A...>);
}

/// Reads one line as DOS delivers it (at most 257 bytes) into a buffer of
/// Y_GETSBUF bytes, without its closing CR LF; 0, or 1 at end of input with
/// the empty string. A failed read panics.
INT Y_GETS(TEXT *buffer);
/// The next byte of standard input, 0 to 255, or Y_ENDINPUT when there is
/// none. A failed read panics.
INT Y_GETCH();
/// Writes the prompt, then reads a line key by key with its own echo and
/// backspace, storing at most `max` printable characters and a terminator in
/// `buffer` (max + 1 bytes). The line ends at CR or at the end of input.
/// Returns the count stored.
INT Y_GETL(const TEXT *prompt, TEXT *buffer, UINT max);

// ==== Screen device ========================================================
// "SCR" gives a text window on the 80 by 25 screen as a handle. Its write
// service draws at the window's cursor; service 7 (control) and 8
// (information) move the cursor, clear and scroll, change the window, the
// style and the scrolling and wrapping rules. Drawing goes straight to the
// adapter's video memory through the display primitives.

/// The handle record of the screen device. Coordinates are absolute screen
/// columns and rows; WRIGHT and WBOTTOM are the first column and row outside
/// the window.
struct Y_PACKED SCRREC : Y_IOCB {
  UBYTE WLEFT;   ///< the window's first column
  UBYTE WTOP;    ///< its first row
  UBYTE WRIGHT;  ///< the first column right of it
  UBYTE WBOTTOM; ///< the first row below it
  UBYTE CURX;    ///< the cursor's column
  UBYTE CURY;    ///< the cursor's row
  UBYTE MODE;    ///< SCR_* bits below
  UBYTE ATTR;    ///< video attribute of the characters written
  UBYTE CURHIDE; ///< nonzero while the hardware cursor is hidden
};

/// Bits of SCRREC::MODE.
enum : UBYTE {
  SCR_NOSCROLL = 0x01,    ///< a line feed on the last row does not scroll
  SCR_WRAPPENDING = 0x10, ///< the last glyph went into the window's last column
  SCR_LITERAL = 0x40,     ///< the next byte is a glyph whatever its value
  SCR_AUTOWRAP = 0x80,    ///< a glyph after a pending wrap starts a new line
};

/// Sub-functions of the control service (7): ARG1 points to the INT number,
/// ARG2 to its INT parameters.
enum : INT {
  SCR_STYLE = 0,     ///< p0: 1 highlight, 2 reverse, 4 underline, 8 blink
  SCR_SCROLL = 1,    ///< p0, p1 to p2, p3 (exclusive) moved by p4, p5
  SCR_CLEAR = 2,     ///< p0, p1 to p2, p3 (exclusive)
  SCR_SETCUR = 3,    ///< p0 column, p1 row
  SCR_MOVECUR = 4,   ///< p0 columns, p1 rows to add
  SCR_WINDOW = 5,    ///< p0, p1 left and top, p2, p3 right and bottom; absolute
  SCR_SCROLLING = 6, ///< p0 nonzero: no scrolling
  SCR_WRAPPING = 7,  ///< p0 nonzero: automatic wrap
  SCR_NEWLINE = 8,   ///< no parameters: "\r\n"
  SCR_CURSOR = 9,    ///< p0 0: hide the cursor, nonzero: show it
};

/// The device entry "SCR".
extern Y_DENT Y_SCREEN;

/// The screen row of the device's cursor between handles: read from the BIOS
/// at install, carried over by the first handle, put back as the BIOS cursor
/// row at exit.
extern UBYTE Y_DYPOS;

/// The install routine of "SCR": reads the display adapter and the cursor
/// row from the BIOS.
void Y_SCINST();
/// The open routine of "SCR": a window over the whole screen, from the row
/// of Y_DYPOS; 0 or -10.
INT SCROPEN(HANDLE *out, const TEXT *name, UWORD mode);
/// The remove routine of "SCR": puts the DOS cursor at the start of the row
/// where the output ended.
void SCRREMOVE();
/// The handler of a screen handle: write, control, information, close.
INT SCRHANDLER(Y_IOCB *record, Y_IOREQ *request);

// ==== Display primitives ===================================================
/// Set by Y_SCINST from the BIOS.
extern UBYTE Y_DTYPE; ///< 7 monochrome adapter, 3 colour adapter
extern UWORD Y_RSEG;  ///< segment of the text video memory
extern UBYTE Y_EOL;   ///< ANDed into the mode flags before each glyph is stored
extern UWORD CRTPORT; ///< the CRT controller's index port
extern UBYTE CRTMODE; ///< the mode control value that turns the display on

/// Functions of Y_DCNTL. Corners and displacements are packed words, row
/// times 256 plus column, window-relative; a displacement's parts are signed
/// bytes.
enum : INT {
  DCNTL_SCROLL = 0, ///< a, b corners (b exclusive), c displacement
  DCNTL_CLEAR = 1,  ///< a, b corners
  DCNTL_CURSOR = 2, ///< a column, b row
  DCNTL_WINDOW = 3, ///< a left + top * 256, b right + bottom * 256; absolute
  DCNTL_HIDE = 4,   ///< a nonzero: hide the cursor, 0: show it
};

/// Writes count bytes at the record's cursor, interpreting BEL, BS, LF, FF,
/// CR and the literal-next byte 0xFF.
void Y_DWRITE(SCRREC *record, const TEXT *bytes, UINT count);
/// Performs a DCNTL_ function on the record's window with its arguments.
void Y_DCNTL(SCRREC *record, INT function, UWORD a, UWORD b, UWORD c);
