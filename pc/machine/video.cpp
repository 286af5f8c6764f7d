// The display adapter as the ports show it: the 6845 CRT controller, the
// mode control and status registers of the colour or the monochrome
// adapter.
#include "machine/machine.h"

namespace {

// Ports of the adapter, as offsets from its CRT controller's index port.
constexpr UWORD COLOURCRTC = 0x3D4;
constexpr UWORD MONOCRTC = 0x3B4;
constexpr UWORD CRTC_DATA = 1;    // the selected register
constexpr UWORD STATUS = 6;       // status register (read only)
constexpr UWORD ADAPTERPORTS = 8; // ports from the index port on

// 6845 registers: 0 to 13 are write only, 14 to 17 readable.
constexpr UBYTE CRTC_FIRSTREADABLE = 14;

// Status bits: bit 0 display enable (low while the beam draws), bit 3
// vertical retrace. Every read flips both, so that a wait for either state
// ends by the second read.
constexpr UBYTE STATUS_RETRACE = 0x09;

constexpr UBYTE MODE_BLINK = 0x20; // attribute bit 7 blinks

// The CRT controller's index and data ports are served in line (pc.h).
struct ADAPTERSTATE {
  bool MONO = false;
  UBYTE MODE = 0;
};

ADAPTERSTATE ADAPTER;

constexpr PC_POLLEDREG STATUSREGOF(UWORD crtc) {
  return {static_cast<UWORD>(crtc + STATUS), STATUS_RETRACE, STATUS_RETRACE};
}

} // namespace

PC_POLLEDREG PC_STATUSREG = STATUSREGOF(COLOURCRTC);
PC_CRTCPORTS PC_CRTC = {COLOURCRTC, 0, {}};

void VIDEO_INSTALL(bool mono) {
  ADAPTER = ADAPTERSTATE{};
  ADAPTER.MONO = mono;
  PC_CRTC = {mono ? MONOCRTC : COLOURCRTC, 0, {}};
  PC_STATUSREG = STATUSREGOF(PC_CRTC.PORT);
}

bool VIDEO_MONO() { return ADAPTER.MONO; }

UBYTE *VIDEO_PAGE() {
  return static_cast<UBYTE *>(
      PC_REALPTR(ADAPTER.MONO ? PC_MDASEG : PC_CGASEG, 0, PC_PAGEBYTES));
}

UWORD VIDEO_CRTCPORT() { return PC_CRTC.PORT; }

UWORD VIDEO_CURSOR() {
  return static_cast<UWORD>(PC_CRTC.REGISTERS[VIDEO_CURSORHIGH] << 8 |
                            PC_CRTC.REGISTERS[VIDEO_CURSORLOW]);
}

bool VIDEO_BLINK() { return ADAPTER.MODE & MODE_BLINK; }

bool VIDEO_ISPORT(UWORD port) {
  return port >= PC_CRTC.PORT && port < PC_CRTC.PORT + ADAPTERPORTS;
}

// The adapter's readable ports other than the status register.
UBYTE VIDEO_PORTIN(UWORD port) {
  if (port - PC_CRTC.PORT == CRTC_DATA && PC_CRTC.INDEX >= CRTC_FIRSTREADABLE &&
      PC_CRTC.INDEX < PC_CRTCREGISTERS)
    return PC_CRTC.REGISTERS[PC_CRTC.INDEX];
  return PC_OPENBUS;
}

// The adapter's write-only ports other than the CRT controller's.
void VIDEO_PORTOUT(UWORD port, UBYTE value) {
  if (port - PC_CRTC.PORT == VIDEO_MODECONTROL)
    ADAPTER.MODE = value;
}
