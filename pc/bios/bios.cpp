// The BIOS: the timer's interrupt (INT 08h), the equipment list (INT 11h),
// the cursor services of INT 10h, the video fields of the BIOS data area,
// and the screen as the program finds it at start.
#include "bios/bios.h"
#include "machine/machine.h"
#include "mirror/mirror.h"
#include "start/start.h"

namespace {

constexpr UBYTE PAGES = 8;

// Text mode 3 (colour) and 7 (monochrome), as the BIOS sets them up.
struct TEXTMODE {
  UWORD EQUIPMENT;
  UBYTE MODE;
  UWORD CURSORTYPE;
};
constexpr TEXTMODE COLOURMODE = {EQUIP_COLOUR80, 3, 0x0607};
constexpr TEXTMODE MONOMODE = {EQUIP_MONO80, 7, 0x0B0C};
constexpr UBYTE MODECONTROL80X25 = 0x29; // 80 columns, video on, blink
constexpr UBYTE PALETTE = 0x30;
constexpr UWORD PAGESIZE = 0x1000;
constexpr UWORD BLANKCELL = 0x0720; // space, light grey on black

UBYTE *BDA(UWORD offset, std::size_t size = 1) {
  return static_cast<UBYTE *>(PC_REALPTR(PC_BDASEG, offset, size));
}
UWORD PEEKW(UWORD offset) {
  const UBYTE *p = BDA(offset, 2);
  return static_cast<UWORD>(p[0] | p[1] << 8);
}
void POKEW(UWORD offset, UWORD value) {
  UBYTE *p = BDA(offset, 2);
  p[0] = static_cast<UBYTE>(value);
  p[1] = static_cast<UBYTE>(value >> 8);
}

void CRTCCURSOR(UBYTE column, UBYTE row) {
  UWORD port = PEEKW(BDA_CRTPORT);
  UWORD location = static_cast<UWORD>(row * PC_COLUMNS + column);
  PC_OUTB(port, VIDEO_CURSORHIGH);
  PC_OUTB(port + 1, static_cast<UBYTE>(location >> 8));
  PC_OUTB(port, VIDEO_CURSORLOW);
  PC_OUTB(port + 1, static_cast<UBYTE>(location));
}

void PUTCURSOR(UBYTE page, UBYTE column, UBYTE row) {
  page &= PAGES - 1;
  POKEW(BDA_CURSORPOS + 2 * page, static_cast<UWORD>(row << 8 | column));
  if (page == *BDA(BDA_ACTIVEPAGE))
    CRTCCURSOR(column, row);
}

void SETCURSORPOS(PC_FRAME *f) { // 02h: BH page, DH row, DL column
  PUTCURSOR(PC_HI(f->REGS.BX), PC_LO(f->REGS.DX), PC_HI(f->REGS.DX));
}

void READCURSORPOS(PC_FRAME *f) { // 03h: BH page; DH, DL position, CX type
  UBYTE page = PC_HI(f->REGS.BX) & (PAGES - 1);
  f->REGS.DX = PEEKW(BDA_CURSORPOS + 2 * page);
  f->REGS.CX = PEEKW(BDA_CURSORTYPE);
}

typedef void (*VIDEOFUNCTION)(PC_FRAME *f);
struct BIOSFUNCTION {
  UBYTE NUMBER;
  VIDEOFUNCTION RUN;
};
const BIOSFUNCTION FUNCTIONS[] = {
    {BIOSVIDEO_SETCURSOR, SETCURSORPOS},
    {BIOSVIDEO_READCURSOR, READCURSORPOS},
};

// Functions the BIOS does not offer here return with the registers as they
// came, as an unsupported function does on the PC.
void INT10(PC_FRAME *f) {
  for (const BIOSFUNCTION &fn : FUNCTIONS)
    if (fn.NUMBER == PC_HI(f->REGS.AX))
      fn.RUN(f);
}

void INT11(PC_FRAME *f) { f->REGS.AX = PEEKW(BDA_EQUIPMENT); }

// The timer's interrupt: the screen is shown on the terminal at its pace.
void INT08(PC_FRAME *) { MIRROR_TICK(); }

void SETUPDATAAREA(const TEXTMODE &m, UWORD crtc) {
  POKEW(BDA_EQUIPMENT, m.EQUIPMENT);
  *BDA(BDA_VIDEOMODE) = m.MODE;
  POKEW(BDA_COLUMNS, PC_COLUMNS);
  POKEW(BDA_PAGESIZE, PAGESIZE);
  POKEW(BDA_PAGESTART, 0);
  POKEW(BDA_CURSORTYPE, m.CURSORTYPE);
  *BDA(BDA_ACTIVEPAGE) = 0;
  POKEW(BDA_CRTPORT, crtc);
  *BDA(BDA_CRTMODE) = MODECONTROL80X25;
  *BDA(BDA_PALETTE) = PALETTE;
}

// Rows from the cursor's down are blank; the rows above it stand for the
// lines the terminal showed there before the program started.
void CLEARFROM(UBYTE row) {
  UBYTE *page = VIDEO_PAGE();
  std::size_t kept = row * PC_COLUMNS;
  for (std::size_t cell = 0; cell < PC_PAGEBYTES / 2; ++cell) {
    page[2 * cell] = cell < kept ? PC_KEPTCODE : static_cast<UBYTE>(BLANKCELL);
    page[2 * cell + 1] =
        cell < kept ? PC_KEPTATTR : static_cast<UBYTE>(BLANKCELL >> 8);
  }
}

} // namespace

void BIOS_INSTALL() {
  MIRROR_ORIGIN origin = MIRROR_OPEN();
  bool mono = PC_CONFIG().MONOCHROME;
  VIDEO_INSTALL(mono);
  SETUPDATAAREA(mono ? MONOMODE : COLOURMODE, VIDEO_CRTCPORT());
  PC_OUTB(VIDEO_CRTCPORT() + VIDEO_MODECONTROL, MODECONTROL80X25);
  CLEARFROM(origin.ROW);
  PUTCURSOR(0, origin.COLUMN, origin.ROW);
  PC_SETVECT(0x08, INT08);
  PC_SETVECT(INT_VIDEO, INT10);
  PC_SETVECT(INT_EQUIPMENT, INT11);
  MIRROR_START();
}
