// The decoder of the I/O ports that are not served in line: the display
// adapter's, the timer's channel 2 and the speaker port 61h.
#include "machine/machine.h"
#include "mirror/mirror.h"

namespace {

// The programmable interval timer's channel 2 (ports 42h and 43h) drives
// the speaker; port 61h bit 0 gates the timer, bit 1 connects it to the
// speaker.
constexpr UWORD SPEAKERPORT = 0x61;
constexpr UBYTE SPEAKER_ON = 0x03;

UBYTE SPEAKER = 0;

// The tone is heard as the terminal's bell, once each time the speaker is
// switched on; its pitch (the timer's divisor) is not reproduced, so the
// timer's ports take their bytes without effect, as ports without a device
// do.
void SPEAKEROUT(UBYTE value) {
  bool wasOn = (SPEAKER & SPEAKER_ON) == SPEAKER_ON;
  SPEAKER = value;
  if (!wasOn && (value & SPEAKER_ON) == SPEAKER_ON)
    MIRROR_BELL();
}

} // namespace

void PC_RESETPORTS() { SPEAKER = 0; }

// The status register is read in line (pc.h).
UBYTE PC_PORTIN(UWORD port) {
  if (VIDEO_ISPORT(port))
    return VIDEO_PORTIN(port);
  if (port == SPEAKERPORT)
    return SPEAKER;
  return PC_OPENBUS;
}

// The CRT controller's index and data ports are written in line (pc.h).
void PC_PORTOUT(UWORD port, UBYTE value) {
  if (VIDEO_ISPORT(port))
    VIDEO_PORTOUT(port, value);
  else if (port == SPEAKERPORT)
    SPEAKEROUT(value);
}
