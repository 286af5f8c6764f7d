// The mirror's looks: how a cell of video memory shows on the terminal, as
// ANSI colours and flags and a Unicode glyph.
#include "bios/bios.h"
#include "host/host.h"
#include "machine/machine.h"
#include "mirror/mirror.h"

namespace {

// ---- Looks: a cell as the terminal shows it --------------------------------
// Glyph (bits 0-7), foreground (8-15), background (16-23) and flags.
constexpr UBYTE DEFAULTCOLOUR = 16; // the terminal's own colour
enum : UBYTE { BOLD = 1, UNDERLINE = 2, BLINK = 4, REVERSE = 8 };

constexpr MIRROR_LOOK LOOK(UBYTE glyph, UBYTE fg, UBYTE bg, UBYTE flags) {
  return glyph | fg << 8 | bg << 16 | static_cast<MIRROR_LOOK>(flags) << 24;
}
static_assert(MIRROR_PLAIN == LOOK(' ', DEFAULTCOLOUR, DEFAULTCOLOUR, 0));
UBYTE GLYPHOF(MIRROR_LOOK l) { return static_cast<UBYTE>(l); }
UBYTE FGOF(MIRROR_LOOK l) { return static_cast<UBYTE>(l >> 8); }
UBYTE BGOF(MIRROR_LOOK l) { return static_cast<UBYTE>(l >> 16); }
UBYTE FLAGSOF(MIRROR_LOOK l) { return static_cast<UBYTE>(l >> 24); }

struct STYLE {
  UBYTE FG = DEFAULTCOLOUR, BG = DEFAULTCOLOUR, FLAGS = 0;
  bool INVISIBLE = false;
};

// The colour adapter's black is the terminal's background and its light
// grey (bright white: in bold) the terminal's foreground, so that the
// normal, bright and reverse attributes read well whatever the terminal's
// colours; the other colours are the terminal's sixteen.
STYLE COLOURSTYLE(UBYTE attr, bool blink) {
  STYLE s;
  UBYTE fg = attr & 0x0F;
  UBYTE bg = (attr >> 4) & 0x07;
  if (attr & 0x80) {
    if (blink)
      s.FLAGS |= BLINK;
    else
      bg |= 0x08;
  }
  s.INVISIBLE = fg == bg; // the glyph is drawn in its background's colour
  if ((fg & 0x07) == 0 && bg == 0x07) {
    s.FLAGS |= REVERSE | ((fg & 0x08) ? BOLD : 0);
    return s;
  }
  if (fg == 0x0F)
    s.FLAGS |= BOLD;
  else if (fg != 0x07)
    s.FG = fg;
  if (bg != 0)
    s.BG = bg;
  return s;
}

// The monochrome adapter knows normal, intensified, underlined, reverse and
// invisible text.
STYLE MONOSTYLE(UBYTE attr, bool blink) {
  STYLE s;
  if ((attr & 0x77) == 0x00)
    s.INVISIBLE = true;
  else if ((attr & 0x77) == 0x70)
    s.FLAGS |= REVERSE;
  else if ((attr & 0x07) == 0x01)
    s.FLAGS |= UNDERLINE;
  if (attr & 0x08)
    s.FLAGS |= BOLD;
  if ((attr & 0x80) && blink)
    s.FLAGS |= BLINK;
  return s;
}

bool BLANKGLYPH(UBYTE code) {
  return code == 0x00 || code == ' ' || code == 0xFF;
}

MIRROR_LOOK LOOKOF(UBYTE code, UBYTE attr, bool mono, bool blink) {
  if (code == PC_KEPTCODE && attr == PC_KEPTATTR)
    return MIRROR_KEPT;
  STYLE s = mono ? MONOSTYLE(attr, blink) : COLOURSTYLE(attr, blink);
  if (s.INVISIBLE || BLANKGLYPH(code)) {
    code = ' ';
    s.FG = DEFAULTCOLOUR;
    s.FLAGS &= ~(BOLD | BLINK);
  }
  return LOOK(code, s.FG, s.BG, s.FLAGS);
}

// ---- Glyphs ----------------------------------------------------------------
// Code page 850 shows its control codes as these symbols.
const char *const CONTROLGLYPHS[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
    "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
    "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};
const char *const DELETEGLYPH = "⌂";

std::string GLYPHS[256]; // UTF-8 of each code

} // namespace

MIRROR_LOOK MIRROR_STYLEOF(MIRROR_LOOK l) {
  return l == MIRROR_KEPT ? MIRROR_PLAIN : l & ~0xFFu;
}

MIRROR_LOOK MIRROR_UNCOLOURED(MIRROR_LOOK l) {
  return l == MIRROR_KEPT
             ? l
             : LOOK(GLYPHOF(l), DEFAULTCOLOUR, DEFAULTCOLOUR, FLAGSOF(l));
}

void MIRROR_LOOKS(const UBYTE *page, MIRROR_LOOK *out) {
  bool mono = VIDEO_MONO(), blink = VIDEO_BLINK();
  for (std::size_t i = 0; i < PC_PAGEBYTES / 2; ++i)
    out[i] = LOOKOF(page[2 * i], page[2 * i + 1], mono, blink);
}

bool MIRROR_INKED(MIRROR_LOOK l) {
  return l != MIRROR_KEPT && l != MIRROR_PLAIN;
}

std::string MIRROR_SGR(MIRROR_LOOK style) {
  UBYTE flags = FLAGSOF(style), fg = FGOF(style), bg = BGOF(style);
  static const int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // from the PC's order
  std::string sgr = "\x1b[0";
  if (flags & BOLD)
    sgr += ";1";
  if (flags & UNDERLINE)
    sgr += ";4";
  if (flags & BLINK)
    sgr += ";5";
  if (flags & REVERSE)
    sgr += ";7";
  if (fg != DEFAULTCOLOUR)
    sgr += ';' + std::to_string((fg < 8 ? 30 : 90) + ANSI[fg & 7]);
  if (bg != DEFAULTCOLOUR)
    sgr += ';' + std::to_string((bg < 8 ? 40 : 100) + ANSI[bg & 7]);
  return sgr + "m";
}

void MIRROR_BUILDGLYPHS() {
  for (int c = 0; c < 256; ++c)
    GLYPHS[c] = c < 0x20 ? CONTROLGLYPHS[c]
                : c == 0x7F
                    ? DELETEGLYPH
                    : CP850_TOUTF8(std::string(1, static_cast<char>(c)));
}

const std::string &MIRROR_GLYPH(UBYTE code) { return GLYPHS[code]; }

const std::string &MIRROR_GLYPHOF(MIRROR_LOOK look) {
  return GLYPHS[look == MIRROR_KEPT ? ' ' : GLYPHOF(look)];
}
