// The display primitives: a screen handle's window drawn in the adapter's
// text video memory, the 6845's hardware cursor, and the speaker's bell.
#include "screen/y_screen.h"

#include "msdos/y_msdos.h"
#include "pc.h"

#include <cstring>

UBYTE Y_DTYPE;
UWORD Y_RSEG;
UBYTE Y_EOL;
UWORD CRTPORT;
UBYTE CRTMODE;

namespace {

constexpr UBYTE MONOCHROME = 7;
constexpr UBYTE COLUMNS = 80;
constexpr UBYTE ROWS = 25;
constexpr UWORD ROWBYTES = COLUMNS * 2;
constexpr UWORD PAGEBYTES = ROWS * ROWBYTES;
constexpr UWORD HIDDENCURSOR = COLUMNS * ROWS; // parks the cursor off screen

// Ports as offsets from CRTPORT, and the CRT controller's registers.
constexpr UWORD CRTDATA = 1;     // data port of the indexed register
constexpr UWORD MODECONTROL = 4; // mode control register
constexpr UWORD STATUS = 6;      // status register
constexpr UBYTE STATUS_HRETRACE = 0x01;
constexpr UBYTE STATUS_VRETRACE = 0x08;
constexpr UBYTE DISPLAYOFF = 0x25; // 80-column text with the video disabled
constexpr UBYTE CURSORHIGH = 14;   // cursor location, high byte
constexpr UBYTE CURSORLOW = 15;    // cursor location, low byte

// The programmable interval timer and the speaker.
constexpr UWORD PITCHANNEL2 = 0x42;
constexpr UWORD PITCONTROL = 0x43;
constexpr UBYTE PITSQUAREWAVE2 = 0xB6; // channel 2, low then high byte, mode 3
constexpr UWORD BELLDIVISOR = 0x0533;  // about 896 Hz
constexpr UWORD SPEAKERPORT = 0x61;
constexpr UBYTE SPEAKERON = 0x03; // timer gate and speaker data
constexpr long BELLTURNS = 65536;

enum : TEXT { BEL = 7, BS = 8, LF = 10, FF = 12, CR = 13, LITERALNEXT = 0xFF };

bool MONO() { return Y_DTYPE == MONOCHROME; }
UWORD BLANK() { return MONO() ? 0x1020 : 0x0F20; } // attribute, character

// Real-mode memory stays where it is, so the page is looked up again only
// when the video segment changes.
UWORD PAGESEG;
UBYTE *PAGEADDR;
UBYTE *PAGE() {
  if (!PAGEADDR || PAGESEG != Y_RSEG) {
    PAGESEG = Y_RSEG;
    PAGEADDR = static_cast<UBYTE *>(PC_REALPTR(Y_RSEG, 0, PAGEBYTES));
  }
  return PAGEADDR;
}
UBYTE *CELL(UBYTE *page, UBYTE x, UBYTE y) {
  return page + y * ROWBYTES + x * 2;
}

UWORD PACK(UBYTE column, UBYTE row) {
  return static_cast<UWORD>(row << 8 | column);
}
UBYTE COLUMNOF(UWORD packed) { return static_cast<UBYTE>(packed); }
UBYTE ROWOF(UWORD packed) { return static_cast<UBYTE>(packed >> 8); }

// A rectangle of whole cells, absolute, inside both the window and the
// screen.
struct RECT {
  UBYTE X, Y, W, H;
};

// Window-relative corners to an absolute rectangle cut at the window's
// edges; cutting at the screen's edges as well keeps a window set beyond the
// screen from reaching outside the video memory.
RECT CLIP(const SCRREC *r, UWORD topLeft, UWORD bottomRight) {
  UBYTE x1 = static_cast<UBYTE>(COLUMNOF(topLeft) + r->WLEFT);
  UBYTE y1 = static_cast<UBYTE>(ROWOF(topLeft) + r->WTOP);
  UBYTE x2 = static_cast<UBYTE>(COLUMNOF(bottomRight) + r->WLEFT);
  UBYTE y2 = static_cast<UBYTE>(ROWOF(bottomRight) + r->WTOP);
  UBYTE right = r->WRIGHT < COLUMNS ? r->WRIGHT : COLUMNS;
  UBYTE bottom = r->WBOTTOM < ROWS ? r->WBOTTOM : ROWS;
  if (x2 > right)
    x2 = right;
  if (y2 > bottom)
    y2 = bottom;
  if (x1 > x2)
    x1 = x2;
  if (y1 > y2)
    y1 = y2;
  return {x1, y1, static_cast<UBYTE>(x2 - x1), static_cast<UBYTE>(y2 - y1)};
}

// ---- Hardware --------------------------------------------------------------

UWORD STATUSPORT() { return static_cast<UWORD>(CRTPORT + STATUS); }

// Reads of the adapter's status register: through the port, or in line
// where the stand-in answers them so (PC_POLLED of the hot path,
// docs/DESIGN.md).
struct PORTREAD {
  UWORD PORT;
  UBYTE operator()() const { return PC_INB(PORT); }
};
struct POLLEDREAD {
  UBYTE operator()() const { return PC_INPOLLED(); }
};

template <class READ> void WAITSTATUS(READ read, UBYTE bit, bool set) {
  UBYTE status = read();
  while (((status & bit) != 0) != set)
    status = read();
}

// The colour adapter shows snow when video memory is touched while it
// draws, so a block operation runs with the display off, switched off during
// a vertical retrace. The monochrome adapter needs neither.
void DISPLAYDISABLE() {
  if (MONO())
    return;
  WAITSTATUS(PORTREAD{STATUSPORT()}, STATUS_VRETRACE, true);
  PC_OUTB(CRTPORT + MODECONTROL, DISPLAYOFF);
}
void DISPLAYENABLE() {
  if (!MONO())
    PC_OUTB(CRTPORT + MODECONTROL, CRTMODE);
}

// The stand-in's ports need no recovery time between accesses.
void CRTWRITE(UBYTE reg, UBYTE value) {
  PC_OUTB(CRTPORT, reg);
  PC_OUTB(CRTPORT + CRTDATA, value);
}

// Stores the cursor in the record and shows it there, or parks it off the
// screen while it is hidden.
void PROGRAMCURSOR(SCRREC *r, UBYTE x, UBYTE y) {
  r->CURX = x;
  r->CURY = y;
  UWORD position = r->CURHIDE ? HIDDENCURSOR : y * COLUMNS + x;
  UWORD flags;
  Y_DISABL(&flags);
  CRTWRITE(CURSORHIGH, static_cast<UBYTE>(position >> 8));
  CRTWRITE(CURSORLOW, static_cast<UBYTE>(position));
  Y_RESTOR(flags);
}

// The tone's length depends on the processor's speed, as on the PC.
void BELL() {
  PC_CLI();
  PC_OUTB(PITCONTROL, PITSQUAREWAVE2);
  PC_OUTB(PITCHANNEL2, static_cast<UBYTE>(BELLDIVISOR));
  PC_OUTB(PITCHANNEL2, static_cast<UBYTE>(BELLDIVISOR >> 8));
  UBYTE saved = PC_INB(SPEAKERPORT);
  PC_OUTB(SPEAKERPORT, saved | SPEAKERON);
  PC_STI();
  for (long turn = 0; turn < BELLTURNS; ++turn)
    PC_PAUSE();
  PC_CLI();
  PC_OUTB(SPEAKERPORT, saved);
  PC_STI();
}

// ---- Block operations ------------------------------------------------------

void FILL(const RECT &a) {
  UBYTE *page = PAGE();
  if (!page || a.W == 0 || a.H == 0)
    return;
  UWORD blank = BLANK();
  DISPLAYDISABLE();
  for (UBYTE row = 0; row < a.H; ++row) {
    UBYTE *cell = CELL(page, a.X, static_cast<UBYTE>(a.Y + row));
    for (UBYTE column = 0; column < a.W; ++column, cell += 2) {
      cell[0] = static_cast<UBYTE>(blank);
      cell[1] = static_cast<UBYTE>(blank >> 8);
    }
  }
  DISPLAYENABLE();
}

// Moves the cells of `from` by (dx, dy), rows in the order that reads every
// source row before it is overwritten; within a row the move is a memmove.
void MOVE(const RECT &from, int dx, int dy) {
  UBYTE *page = PAGE();
  if (!page || from.W == 0 || from.H == 0)
    return;
  DISPLAYDISABLE();
  for (UBYTE i = 0; i < from.H; ++i) {
    UBYTE row =
        static_cast<UBYTE>(dy > 0 ? from.Y + from.H - 1 - i : from.Y + i);
    UBYTE *source = CELL(page, from.X, row);
    UBYTE *target = CELL(page, static_cast<UBYTE>(from.X + dx),
                         static_cast<UBYTE>(row + dy));
    std::memmove(target, source, from.W * 2u);
  }
  DISPLAYENABLE();
}

// ---- Functions of Y_DCNTL --------------------------------------------------

// Moves the rectangle's content and blanks what it leaves: the kept part by
// one block operation, then the vacated rows across the whole width, then
// the vacated columns of the remaining rows.
void SCROLL(SCRREC *r, UWORD topLeft, UWORD bottomRight, UWORD displacement) {
  RECT a = CLIP(r, topLeft, bottomRight);
  int dx = static_cast<BYTE>(COLUMNOF(displacement));
  int dy = static_cast<BYTE>(ROWOF(displacement));
  int adx = dx < 0 ? -dx : dx;
  int ady = dy < 0 ? -dy : dy;
  if (adx > a.W)
    adx = a.W;
  if (ady > a.H)
    ady = a.H;
  UBYTE keptW = static_cast<UBYTE>(a.W - adx);
  UBYTE keptH = static_cast<UBYTE>(a.H - ady);
  UBYTE sourceX = static_cast<UBYTE>(dx < 0 ? a.X + adx : a.X);
  UBYTE sourceY = static_cast<UBYTE>(dy < 0 ? a.Y + ady : a.Y);
  MOVE({sourceX, sourceY, keptW, keptH}, dx, dy);
  UBYTE vacatedY = static_cast<UBYTE>(dy > 0 ? a.Y : a.Y + keptH);
  FILL({a.X, vacatedY, a.W, static_cast<UBYTE>(ady)});
  UBYTE keptY = static_cast<UBYTE>(dy > 0 ? a.Y + ady : a.Y);
  UBYTE vacatedX = static_cast<UBYTE>(dx > 0 ? a.X : a.X + keptW);
  FILL({vacatedX, keptY, static_cast<UBYTE>(adx), keptH});
}

void SETCURSOR(SCRREC *r, UBYTE column, UBYTE row) {
  r->MODE &= static_cast<UBYTE>(~SCR_WRAPPENDING);
  UBYTE x = static_cast<UBYTE>(column + r->WLEFT);
  UBYTE y = static_cast<UBYTE>(row + r->WTOP);
  if (x >= r->WRIGHT)
    x = static_cast<UBYTE>(r->WRIGHT - 1);
  if (y >= r->WBOTTOM)
    y = static_cast<UBYTE>(r->WBOTTOM - 1);
  PROGRAMCURSOR(r, x, y);
}

// The window's edges as a window-relative corner.
UWORD WINDOWEXTENT(const SCRREC *r) {
  return PACK(static_cast<UBYTE>(r->WRIGHT - r->WLEFT),
              static_cast<UBYTE>(r->WBOTTOM - r->WTOP));
}

// Scrolls the whole window by one row: up (content rises, the bottom row is
// blanked) or down.
void SCROLLWINDOW(SCRREC *r, BYTE rows) {
  SCROLL(r, 0, WINDOWEXTENT(r), PACK(0, static_cast<UBYTE>(rows)));
}

// ---- Y_DWRITE --------------------------------------------------------------

// The cursor and mode flags while a write runs.
struct PEN {
  UBYTE X, Y, F;
};

// Scrolls and clears inside a write leave the hardware cursor to the end of
// the write, which programs it once at the pen's final position.
PEN LINEFEED(SCRREC *r, PEN p) {
  ++p.Y;
  if (p.Y < r->WBOTTOM)
    return p;
  p.Y = static_cast<UBYTE>(r->WBOTTOM - 1);
  if (!(p.F & SCR_NOSCROLL))
    SCROLLWINDOW(r, -1);
  return p;
}

PEN BACKSPACE(SCRREC *r, PEN p) {
  if (p.X > r->WLEFT) {
    --p.X;
    return p;
  }
  p.X = static_cast<UBYTE>(r->WRIGHT - 1);
  if (p.Y > r->WTOP)
    --p.Y;
  else
    SCROLLWINDOW(r, 1);
  return p;
}

PEN FORMFEED(SCRREC *r, PEN p) {
  FILL(CLIP(r, 0, WINDOWEXTENT(r)));
  p.X = r->WLEFT;
  p.Y = r->WTOP;
  return p;
}

PEN CONTROL(SCRREC *r, PEN p, TEXT b) {
  p.F &= static_cast<UBYTE>(~SCR_WRAPPENDING);
  r->MODE = p.F;
  switch (b) {
  case BEL:
    BELL();
    return p;
  case BS:
    return BACKSPACE(r, p);
  case LF:
    return LINEFEED(r, p);
  case FF:
    return FORMFEED(r, p);
  case CR:
    p.X = r->WLEFT;
    return p;
  default: // tab, escape and the other controls are ignored
    return p;
  }
}

// What drawing glyphs takes from the handle and the display globals, read
// once a write: none of it changes while the write runs.
struct BRUSH {
  UBYTE *PAGE;
  UWORD STATUSPORT;
  UBYTE ATTR, WRIGHT, EOL;
};

BRUSH BRUSHOF(const SCRREC *r) {
  return {PAGE(), STATUSPORT(), r->ATTR, r->WRIGHT, Y_EOL};
}

// The cell at (x, y), or null when it lies off the screen.
UBYTE *SCREENCELL(const BRUSH &brush, UBYTE x, UBYTE y) {
  return brush.PAGE && x < COLUMNS && y < ROWS ? CELL(brush.PAGE, x, y)
                                               : nullptr;
}

// Every glyph is stored at the start of a horizontal retrace, with
// interrupts disabled around the store, so that a colour adapter shows no
// snow; this waits for it and disables them.
template <class READ> void AWAITRETRACE(READ read) {
  WAITSTATUS(read, STATUS_HRETRACE, false);
  PC_CLI();
  WAITSTATUS(read, STATUS_HRETRACE, true);
}

void PUTGLYPH(UBYTE *cell, TEXT b, UBYTE attr) {
  cell[0] = static_cast<UBYTE>(b);
  cell[1] = attr;
}

// The pen's step right after a glyph: on the window's last column it stays
// there with a wrap pending.
PEN ADVANCE(const BRUSH &brush, PEN p) {
  ++p.X;
  if (p.X >= brush.WRIGHT) {
    p.F |= SCR_WRAPPENDING;
    p.X = static_cast<UBYTE>(brush.WRIGHT - 1);
  }
  return p;
}

// Any one glyph, whatever the pen's state.
PEN GLYPH(SCRREC *r, const BRUSH &brush, PEN p, TEXT b) {
  p.F &= static_cast<UBYTE>(~SCR_LITERAL);
  if ((p.F & SCR_WRAPPENDING) && (p.F & SCR_AUTOWRAP)) {
    p.F &= static_cast<UBYTE>(~SCR_WRAPPENDING);
    p.X = r->WLEFT;
    p = LINEFEED(r, p);
  }
  p.F &= brush.EOL; // applied while the retrace is awaited; nothing reads it
  // A glyph dropped for a pending wrap waits all the same.
  UBYTE *cell = p.F & SCR_WRAPPENDING ? nullptr : SCREENCELL(brush, p.X, p.Y);
  AWAITRETRACE(PORTREAD{brush.STATUSPORT});
  if (cell)
    PUTGLYPH(cell, b, brush.ATTR);
  PC_STI();
  p.F &= static_cast<UBYTE>(~SCR_WRAPPENDING);
  return ADVANCE(brush, p);
}

bool PLAIN(TEXT b) { return b >= 0x20 && b != LITERALNEXT; }

// Room on the pen's row for a run of plain glyphs: up to the window's right
// edge or the screen's, whichever comes first; none while a literal or a
// wrap is pending, off the screen, or where the status register is read
// through its port (GLYPH takes those).
UINT ROOM(const BRUSH &brush, PEN p) {
  UBYTE right = brush.WRIGHT < COLUMNS ? brush.WRIGHT : COLUMNS;
  if ((p.F & (SCR_LITERAL | SCR_WRAPPENDING)) || p.X >= right ||
      !SCREENCELL(brush, p.X, p.Y) || !PC_POLLED(brush.STATUSPORT))
    return 0;
  return static_cast<UINT>(right - p.X);
}

// Draws the plain glyphs at the start of `bytes`, at most n, into the cells
// from `cells` on, each as GLYPH would: up to the first byte that is not
// plain, or up to the glyph whose store found interrupts due, which the
// caller runs. Returns how many it drew. It makes no call at all, and is
// kept out of line for its restricted parameters (the hot path's run of
// plain glyphs, docs/DESIGN.md).
[[gnu::noinline]] UINT DRAWRUN(UBYTE attr, UBYTE *__restrict cells,
                               const TEXT *__restrict bytes, UINT n) {
  UINT i = 0;
  while (i < n && PLAIN(bytes[i])) {
    AWAITRETRACE(POLLEDREAD{});
    PUTGLYPH(cells + i * 2, bytes[i], attr);
    ++i;
    if (PC_SETIF())
      break;
  }
  return i;
}

// Draws the plain glyphs at the start of the `left` bytes that fit on the
// pen's row, each as GLYPH would without the states that it excludes: every
// glyph is stored, the pen only moves right. Returns how many it drew; 0
// when the next byte needs GLYPH or CONTROL.
UINT GLYPHRUN(const BRUSH &brush, PEN &p, const TEXT *bytes, UINT left) {
  UINT room = ROOM(brush, p);
  UINT n = left < room ? left : room;
  UINT done = 0;
  while (done < n && PLAIN(bytes[done])) {
    UBYTE *cells = CELL(brush.PAGE, static_cast<UBYTE>(p.X + done), p.Y);
    done += DRAWRUN(brush.ATTR, cells, bytes + done, n - done);
    PC_STI(); // runs the interrupts that came due, if any did
  }
  if (done > 0) {
    p.F &= brush.EOL;
    p.X = static_cast<UBYTE>(p.X + done - 1);
    p = ADVANCE(brush, p);
  }
  return done;
}

} // namespace

void Y_DWRITE(SCRREC *r, const TEXT *bytes, UINT count) {
  if (count == 0)
    return;
  const BRUSH brush = BRUSHOF(r);
  PEN p{r->CURX, r->CURY, r->MODE};
  const TEXT *end = bytes + count;
  while (bytes != end) {
    UINT run = PLAIN(*bytes)
                   ? GLYPHRUN(brush, p, bytes, static_cast<UINT>(end - bytes))
                   : 0;
    if (run > 0) {
      bytes += run;
      continue;
    }
    TEXT b = *bytes++;
    bool literal = p.F & SCR_LITERAL;
    if (!literal && b < 0x20) {
      p = CONTROL(r, p, b);
    } else if (!literal && b == LITERALNEXT) {
      p.F |= SCR_LITERAL;
      r->MODE = p.F;
    } else {
      p = GLYPH(r, brush, p, b);
    }
  }
  r->MODE = p.F;
  PROGRAMCURSOR(r, p.X, p.Y);
}

void Y_DCNTL(SCRREC *r, INT function, UWORD a, UWORD b, UWORD c) {
  switch (function) {
  case DCNTL_SCROLL:
    SCROLL(r, a, b, c);
    PROGRAMCURSOR(r, r->CURX, r->CURY);
    break;
  case DCNTL_CLEAR:
    FILL(CLIP(r, a, b));
    PROGRAMCURSOR(r, r->CURX, r->CURY);
    break;
  case DCNTL_CURSOR:
    SETCURSOR(r, static_cast<UBYTE>(a), static_cast<UBYTE>(b));
    break;
  case DCNTL_WINDOW:
    r->WLEFT = COLUMNOF(a);
    r->WTOP = ROWOF(a);
    r->WRIGHT = COLUMNOF(b);
    r->WBOTTOM = ROWOF(b);
    SETCURSOR(r, 0, 0);
    break;
  case DCNTL_HIDE:
    r->CURHIDE = static_cast<UBYTE>(a);
    PROGRAMCURSOR(r, r->CURX, r->CURY);
    break;
  default: // the screen device issues no other function
    break;
  }
}
