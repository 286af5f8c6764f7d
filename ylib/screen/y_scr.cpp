// The screen device "SCR": a text window on the screen as a handle, drawn
// by the display primitives.
#include "screen/y_screen.h"

#include "io/y_io.h"
#include "mem/y_mem.h"
#include "pc.h"
#include "ydos.h"

// Turns service requests on a handle into changes to its SCRREC and calls of Y_DWRITE and Y_DCNTL.
// Y_SCINST has to run before the first open, because it fills the display globals that the default
// attribute and the primitives depend on. SCROPEN then prepares a record, SCRHANDLER finds each
// request's service in SERVICES, and control requests go on through SUBFUNCTIONS. The cursor row
// passes from Y_DYPOS to the handle in SCRFIRST and back, on close or in SCRREMOVE.
UBYTE Y_DYPOS;

Y_DENT Y_SCREEN = {nullptr, "SCR", Y_SCINST, SCRREMOVE, SCROPEN};

namespace {

// The open handle that carries Y_DYPOS over: the first one opened while no
// other owned it.
SCRREC *SCRFIRST;

constexpr UBYTE MONOCHROME = 7; // values of Y_DTYPE
constexpr UBYTE COLOUR = 3;
constexpr UBYTE COLUMNS = 80;
constexpr UBYTE ROWS = 25;

// Style bits of control sub-function 0.
enum : INT { HIGHLIGHT = 0x01, REVERSE = 0x02, UNDERLINE = 0x04, BLINK = 0x08 };

UBYTE NORMALATTR() { return Y_DTYPE == MONOCHROME ? 0x10 : 0x0F; }

// Reverse wins over highlight, and underline has no effect here. Reverse with blink (0x0A) gives
// 0x70 | 0x80 = 0xF0.
UBYTE COLOURATTR(INT s) {
  UBYTE attr = (s & REVERSE) ? 0x70 : (s & HIGHLIGHT) ? 0x0A : 0x0F;
  return static_cast<UBYTE>(attr | ((s & BLINK) ? 0x80 : 0));
}

// Underline counts only without reverse. Highlight, underline and blink (0x0D) add up to 0x10 +
// 0x01 + 0x08 + 0x80 = 0x99; no combination carries from one field into another.
UBYTE MONOATTR(INT s) {
  UBYTE attr = 0x10;
  if (s & REVERSE)
    attr += 0x60;
  else if (s & UNDERLINE)
    attr += 0x01;
  if (s & HIGHLIGHT)
    attr += 0x08;
  if (s & BLINK)
    attr += 0x80;
  return attr;
}

// The masks keep a negative displacement inside its own byte: (0, -1) packs to 0xFF00, which
// SCROLL reads back as the signed bytes 0 and -1.
UWORD PACK(INT column, INT row) {
  return static_cast<UWORD>((row & 0xFF) << 8 | (column & 0xFF));
}

UBYTE WINDOWCOLUMN(const SCRREC *r) {
  return static_cast<UBYTE>(r->CURX - r->WLEFT);
}
UBYTE WINDOWROW(const SCRREC *r) {
  return static_cast<UBYTE>(r->CURY - r->WTOP);
}

// ---- Control sub-functions (service 7); p points to their parameters -------

void STYLE(SCRREC *r, const INT *p) {
  r->ATTR = Y_DTYPE == MONOCHROME ? MONOATTR(p[0]) : COLOURATTR(p[0]);
}
void SCROLLRECT(SCRREC *r, const INT *p) {
  Y_DCNTL(r, DCNTL_SCROLL, PACK(p[0], p[1]), PACK(p[2], p[3]),
          PACK(p[4], p[5]));
}
void CLEARRECT(SCRREC *r, const INT *p) {
  Y_DCNTL(r, DCNTL_CLEAR, PACK(p[0], p[1]), PACK(p[2], p[3]), 0);
}
void CURSORTO(SCRREC *r, const INT *p) {
  Y_DCNTL(r, DCNTL_CURSOR, static_cast<UWORD>(p[0]), static_cast<UWORD>(p[1]),
          0);
}
// DCNTL_CURSOR takes a window-relative position and adds the window's origin itself, so the
// absolute CURX and CURY are converted first.
void MOVECURSOR(SCRREC *r, const INT *p) {
  Y_DCNTL(r, DCNTL_CURSOR, static_cast<UWORD>(p[0] + WINDOWCOLUMN(r)),
          static_cast<UWORD>(p[1] + WINDOWROW(r)), 0);
}
void SETWINDOW(SCRREC *r, const INT *p) {
  Y_DCNTL(r, DCNTL_WINDOW, PACK(p[0], p[1]), PACK(p[2], p[3]), 0);
}
void SETMODEBIT(SCRREC *r, UBYTE bit, bool on) {
  r->MODE = static_cast<UBYTE>(on ? r->MODE | bit : r->MODE & ~bit);
}
void SCROLLING(SCRREC *r, const INT *p) {
  SETMODEBIT(r, SCR_NOSCROLL, p[0] != 0);
}
void WRAPPING(SCRREC *r, const INT *p) {
  SETMODEBIT(r, SCR_AUTOWRAP, p[0] != 0);
}
void NEWLINE(SCRREC *r, const INT *) { Y_DWRITE(r, "\r\n", 2); }
// The parameter means "show" while DCNTL_HIDE expects "hide", hence the inversion.
void CURSORVISIBILITY(SCRREC *r, const INT *p) {
  Y_DCNTL(r, DCNTL_HIDE, p[0] == 0 ? 1 : 0, 0, 0);
}

typedef void (*SUBFUNCTION)(SCRREC *r, const INT *p);
// Indexed by the sub-function number.
const SUBFUNCTION SUBFUNCTIONS[] = {
    STYLE,     SCROLLRECT, CLEARRECT, CURSORTO, MOVECURSOR,
    SETWINDOW, SCROLLING,  WRAPPING,  NEWLINE,  CURSORVISIBILITY,
};
constexpr INT SUBFUNCTIONCOUNT = sizeof SUBFUNCTIONS / sizeof SUBFUNCTIONS[0];

// ---- Services --------------------------------------------------------------

// A count below 0 writes nothing: it cannot describe the caller's bytes.
INT WRITE(SCRREC *r, Y_IOREQ *q) {
  INT count = *Y_ARGPTR<const INT>(q->ARG2);
  if (count > 0)
    Y_DWRITE(r, Y_ARGPTR<const TEXT>(q->ARG1), static_cast<UINT>(count));
  return Y_IOCOMPLETE(q, 0);
}

INT CLOSE(SCRREC *r, Y_IOREQ *q) {
  // Giving up ownership lets the next open take the row over, and keeps SCRREMOVE from reading
  // this record after the close.
  if (r == SCRFIRST) {
    Y_DYPOS = r->CURY;
    SCRFIRST = nullptr;
  }
  return Y_IOROOT(r, q);
}

INT CONTROL(SCRREC *r, Y_IOREQ *q) {
  INT number = *Y_ARGPTR<const INT>(q->ARG1);
  // The number comes from the caller and indexes the table directly, so it is checked at both
  // ends.
  if (number < 0 || number >= SUBFUNCTIONCOUNT)
    return Y_EBADOP;
  SUBFUNCTIONS[number](r, Y_ARGPTR<const INT>(q->ARG2));
  return Y_IOCOMPLETE(q, 0);
}

INT INFORMATION(SCRREC *r, Y_IOREQ *q) {
  INT *out = Y_ARGPTR<INT>(q->ARG1);
  out[0] = r->WLEFT;
  out[1] = r->WTOP;
  out[2] = r->WRIGHT;
  out[3] = r->WBOTTOM;
  // The cursor is reported relative to the window, the edges above as absolute screen positions.
  out[4] = WINDOWCOLUMN(r);
  out[5] = WINDOWROW(r);
  return Y_IOCOMPLETE(q, 0);
}

struct SERVICE {
  INT NUMBER;
  INT (*RUN)(SCRREC *r, Y_IOREQ *q);
};
const SERVICE SERVICES[] = {
    {Y_IOWRITE, WRITE},
    {Y_IOCLOSE, CLOSE},
    {Y_IOCONTROL, CONTROL},
    {Y_IOINFO, INFORMATION},
};

} // namespace

void Y_SCINST() {
  Y_REGS r{};
  Y_INT86(INT_EQUIPMENT, &r, &r);
  bool mono = (r.AX & EQUIP_VIDEOMODE) == EQUIP_MONO80;
  Y_DTYPE = mono ? MONOCHROME : COLOUR;
  Y_RSEG = mono ? VIDEOSEG_MONO : VIDEOSEG_COLOUR;

  r = {};
  r.AX = BIOSVIDEO_READCURSOR << 8;
  r.BX = 0; // display page 0
  Y_INT86(INT_VIDEO, &r, &r);
  Y_DYPOS = static_cast<UBYTE>(r.DX >> 8);

  auto *port =
      static_cast<const UBYTE *>(PC_REALPTR(BDA_SEGMENT, BDA_CRTPORT, 2));
  // The port is stored low byte first: 0xD4, 0x03 gives 0x03D4.
  CRTPORT = static_cast<UWORD>(port[0] | port[1] << 8);
  CRTMODE = *static_cast<const UBYTE *>(PC_REALPTR(BDA_SEGMENT, BDA_CRTMODE));
  // With all bits set, the AND before each glyph leaves the mode flags unchanged.
  Y_EOL = 0xFF;
}

INT SCROPEN(HANDLE *out, const TEXT *, UWORD) {
  INT error = Y_IOALLOC(out, sizeof(SCRREC), SCRHANDLER);
  if (error)
    return error;
  SCRREC *r = Y_IORECORD<SCRREC>(*out);
  r->WLEFT = r->WTOP = r->CURX = r->CURY = 0;
  // A handle opened while another owns the row starts at row 0 instead.
  if (!SCRFIRST) {
    r->CURY = Y_DYPOS;
    SCRFIRST = r;
  }
  r->WRIGHT = COLUMNS;
  r->WBOTTOM = ROWS;
  // Scrolling is on and automatic wrap off, so glyphs past the last column are dropped until the
  // cursor moves.
  r->MODE = 0;
  r->CURHIDE = 0;
  r->ATTR = NORMALATTR();
  return 0;
}

// The BIOS cursor goes to the start of the row where the screen output
// ended, so that DOS's own output continues there.
void SCRREMOVE() {
  // A first handle still open at exit has not stored its row yet.
  if (SCRFIRST)
    Y_DYPOS = SCRFIRST->CURY;
  Y_REGS r{};
  r.AX = BIOSVIDEO_SETCURSOR << 8;
  r.BX = 0;
  // Row in the high byte, column 0 in the low one: row 5 gives 0x0500.
  r.DX = static_cast<UWORD>(Y_DYPOS << 8);
  Y_INT86(INT_VIDEO, &r, &r);
}

INT SCRHANDLER(Y_IOCB *record, Y_IOREQ *request) {
  SCRREC *r = static_cast<SCRREC *>(record);
  for (const SERVICE &s : SERVICES)
    if (s.NUMBER == request->SERVICE)
      return s.RUN(r, request);
  return Y_IOROOT(record, request);
}
