// The web page's display: the stand-in compiled for a page shows video
// memory there instead of on a terminal. At the timer's pace, and once more
// at exit, the looks of the 2000 cells (as the terminal mirror computes
// them) and the cursor's place go to the page as one frame, when anything
// changed. The page has no terminal above the screen, no bell and no keys.
#include "machine/machine.h"
#include "mirror/mirror.h"
#include "start/start.h"

#include <algorithm>
#include <emscripten.h>

namespace {

constexpr int CELLS = PC_COLUMNS * PC_ROWS;
constexpr int NOCURSOR = -1;

// The page's script receives the frames (Module.onFrame) and the glyphs
// (Module.glyphs, the text of each code page 850 code).
EM_JS(void, PAGE_FRAME, (const MIRROR_LOOK *looks, int cells, int cursor), {
  if (Module.onFrame)
    Module.onFrame(HEAPU32.slice(looks >> 2, (looks >> 2) + cells), cursor);
});
EM_JS(void, PAGE_GLYPH, (int code, const char *utf8),
      { (Module.glyphs = Module.glyphs || [])[code] = UTF8ToString(utf8); });

MIRROR_LOOK SHOWN[CELLS];
int SHOWNCURSOR = NOCURSOR;
bool POSTED;

void FRAME() {
  static MIRROR_LOOK now[CELLS];
  MIRROR_LOOKS(VIDEO_PAGE(), now);
  UWORD location = VIDEO_CURSOR();
  int cursor = location < CELLS ? location : NOCURSOR;
  if (POSTED && cursor == SHOWNCURSOR && std::equal(now, now + CELLS, SHOWN))
    return;
  std::copy(now, now + CELLS, SHOWN);
  SHOWNCURSOR = cursor;
  POSTED = true;
  PAGE_FRAME(SHOWN, CELLS, cursor);
}

} // namespace

MIRROR_ORIGIN MIRROR_OPEN() { return {0, 0}; }

void MIRROR_START() {
  MIRROR_BUILDGLYPHS();
  for (int code = 0; code < 256; ++code)
    PAGE_GLYPH(code, MIRROR_GLYPH(static_cast<UBYTE>(code)).c_str());
  PC_ONSHUTDOWN(FRAME);
  FRAME();
  TIMER_ARM(MIRROR_FRAMENS);
}

void MIRROR_TICK() {
  FRAME();
  TIMER_ARM(MIRROR_FRAMENS);
}

void MIRROR_BELL() {}

UWORD MIRROR_TYPEAHEAD(int, UBYTE *, UWORD) { return 0; }
