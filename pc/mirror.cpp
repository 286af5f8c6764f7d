// The terminal mirror: when standard output is a terminal, the screen's
// video memory is shown there as the PC's monitor would show it. Screen row
// y stands on terminal row y + OFFSET; at start the terminal's cursor row is
// the BIOS cursor row, and the rows above it (cells of PC_KEPTCODE in
// PC_KEPTATTR) keep what the terminal showed until the program writes there.
// Frames are drawn at a bounded rate from the stand-in's entry points, each as
// one write of the cells that changed; a whole-screen scroll is followed with
// the terminal's own scroll so that the lines above move with it.
#include "mirror.h"
#include "dos_handles.h"
#include "dosfs.h"
#include "pc_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

unsigned MIRROR_COUNTDOWN = ~0u;

namespace {

constexpr long FRAMENS = 30'000'000;   // at most one frame in 30 ms
constexpr unsigned POLLSPERCLOCK = 64; // polls between looks at the clock
constexpr unsigned IDLE = ~0u;         // the countdown when nothing is shown
constexpr int CELLS = PC_COLUMNS * PC_ROWS;
constexpr UWORD OFFSCREEN = CELLS; // cursor locations that show no cursor

// ---- Looks: a cell as the terminal shows it --------------------------------
// Glyph, foreground, background and flags in one word, so that cells that
// look the same compare equal (a blank's foreground does not show).
typedef std::uint32_t Look;
constexpr Look TRANSPARENT = 0xFFFFFFFF; // the terminal's own text
constexpr UBYTE DEFAULTCOLOUR = 16;      // the terminal's own colour
enum : UBYTE { BOLD = 1, UNDERLINE = 2, BLINK = 4, REVERSE = 8 };

constexpr Look LOOK(UBYTE glyph, UBYTE fg, UBYTE bg, UBYTE flags) {
  return glyph | fg << 8 | bg << 16 | static_cast<Look>(flags) << 24;
}
constexpr Look PLAIN = LOOK(' ', DEFAULTCOLOUR, DEFAULTCOLOUR, 0);
UBYTE GLYPHOF(Look l) { return static_cast<UBYTE>(l); }
UBYTE FGOF(Look l) { return static_cast<UBYTE>(l >> 8); }
UBYTE BGOF(Look l) { return static_cast<UBYTE>(l >> 16); }
UBYTE FLAGSOF(Look l) { return static_cast<UBYTE>(l >> 24); }
Look STYLEOF(Look l) { return l == TRANSPARENT ? PLAIN : l & ~0xFFu; }

struct Style {
  UBYTE FG = DEFAULTCOLOUR, BG = DEFAULTCOLOUR, FLAGS = 0;
  bool INVISIBLE = false;
};

// The colour adapter's black is the terminal's background and its light
// grey (bright white: in bold) the terminal's foreground, so that the
// normal, bright and reverse attributes read well whatever the terminal's
// colours; the other colours are the terminal's sixteen.
Style COLOURSTYLE(UBYTE attr, bool blink) {
  Style s;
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
Style MONOSTYLE(UBYTE attr, bool blink) {
  Style s;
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

Look LOOKOF(UBYTE code, UBYTE attr, bool mono, bool blink) {
  if (code == PC_KEPTCODE && attr == PC_KEPTATTR)
    return TRANSPARENT;
  Style s = mono ? MONOSTYLE(attr, blink) : COLOURSTYLE(attr, blink);
  if (s.INVISIBLE || BLANKGLYPH(code)) {
    code = ' ';
    s.FG = DEFAULTCOLOUR;
    s.FLAGS &= ~(BOLD | BLINK);
  }
  return LOOK(code, s.FG, s.BG, s.FLAGS);
}

// A blank cell of either adapter: a space in the terminal's colours.
constexpr Look BLANKLOOK = PLAIN;

void LOOKS(const UBYTE *page, Look *out) {
  bool mono = VIDEO_MONO(), blink = VIDEO_BLINK();
  for (int i = 0; i < CELLS; ++i)
    out[i] = LOOKOF(page[2 * i], page[2 * i + 1], mono, blink);
}

// Ordinary text, visibly: not blank and not the terminal's own.
bool INKED(Look l) { return l != TRANSPARENT && l != BLANKLOOK; }

// ---- Glyphs ----------------------------------------------------------------
// Code page 850 shows its control codes as these symbols.
const char *const CONTROLGLYPHS[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
    "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
    "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};
const char *const DELETEGLYPH = "⌂";

std::string GLYPHS[256]; // UTF-8 of each code

void BUILDGLYPHS() {
  for (int c = 0; c < 256; ++c)
    GLYPHS[c] = c < 0x20 ? CONTROLGLYPHS[c]
                : c == 0x7F
                    ? DELETEGLYPH
                    : CP850_TOUTF8(std::string(1, static_cast<char>(c)));
}

// ---- The drawing's state ---------------------------------------------------
MIRROR_ORIGIN ORIGIN;
int OFFSET;        // terminal row of screen row 0
int EPOCHTOP;      // top screen row of what is drawn since the last anchor
bool ANCHORLOST;   // other text moved the terminal's cursor since
bool EMITTED;      // the mirror has written to the terminal
bool CURSORHIDDEN; // the mirror has hidden the terminal's cursor
Look SHOWN[CELLS]; // what the terminal shows of each cell
UBYTE RAW[PC_PAGEBYTES]; // the video memory at the last frame
UWORD RAWCURSOR;
bool RAWBLINK;
long long LASTFRAME = -FRAMENS;

std::string OUT;              // bytes of the frame being built
int CURROW = -1, CURCOL = -1; // the terminal's cursor after OUT; -1: unknown
Look PEN = PLAIN;             // the style in effect after OUT

void UPDATERESTORE();

// A terminal that takes no more output is no longer mirrored.
void FLUSH() {
  if (OUT.empty())
    return;
  if (!MIRROR_WRITEALL(MIRROR_TERM.FD, OUT.data(), OUT.size())) {
    MIRROR_TERM.FD = -1;
    MIRROR_COUNTDOWN = IDLE;
  }
  EMITTED = true;
  OUT.clear();
  UPDATERESTORE();
}

// The terminal's row of the cursor; its bottom row when it does not say.
int CURSORROWNOW() {
  int row = 0, column = 0;
  return MIRROR_QUERYCURSOR(row, column) ? row : MIRROR_TERM.HEIGHT - 1;
}

// ---- Drawing ---------------------------------------------------------------
void MOVETO(int row, int column) {
  if (row == CURROW && column == CURCOL)
    return;
  OUT += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) +
         "H";
  CURROW = row;
  CURCOL = column;
}

void SETPEN(Look look) {
  Look style = STYLEOF(look);
  if (style == PEN)
    return;
  PEN = style;
  UBYTE flags = FLAGSOF(style), fg = FGOF(style), bg = BGOF(style);
  static const int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // from the PC's order
  OUT += "\x1b[0";
  if (flags & BOLD)
    OUT += ";1";
  if (flags & UNDERLINE)
    OUT += ";4";
  if (flags & BLINK)
    OUT += ";5";
  if (flags & REVERSE)
    OUT += ";7";
  if (fg != DEFAULTCOLOUR)
    OUT += ';' + std::to_string((fg < 8 ? 30 : 90) + ANSI[fg & 7]);
  if (bg != DEFAULTCOLOUR)
    OUT += ';' + std::to_string((bg < 8 ? 40 : 100) + ANSI[bg & 7]);
  OUT += "m";
}

void PUTCELL(int row, int column, Look look) {
  MOVETO(row, column);
  SETPEN(look);
  OUT += look == TRANSPARENT ? " " : GLYPHS[GLYPHOF(look)];
  // At the last column the terminal waits to wrap: position unknown.
  CURCOL = column + 1 < MIRROR_TERM.WIDTH ? column + 1 : -1;
}

void SHOWTERMCURSOR(bool show) {
  if (show == !CURSORHIDDEN)
    return;
  OUT += show ? "\x1b[?25h" : "\x1b[?25l";
  CURSORHIDDEN = !show;
}

// Line feeds in the terminal's own colours: a terminal fills the lines that
// a scroll brings in with the background in effect, and the mirror takes
// them to be blank.
void LINEFEEDS(int n) {
  SETPEN(PLAIN);
  OUT.append(static_cast<std::size_t>(n), '\n');
}

// Line feeds on the bottom row scroll the whole terminal up by n.
void SCROLLTERMINAL(int n) {
  MOVETO(MIRROR_TERM.HEIGHT - 1, 0);
  LINEFEEDS(n);
  OFFSET -= n;
}

// Makes screen row y one of the terminal's rows, scrolling the terminal
// when the row lies below its bottom; its terminal row.
int REVEAL(int y) {
  int t = y + OFFSET;
  if (t >= MIRROR_TERM.HEIGHT) {
    SCROLLTERMINAL(t - MIRROR_TERM.HEIGHT + 1);
    t = MIRROR_TERM.HEIGHT - 1;
  }
  return t;
}

// ---- Following a scroll ----------------------------------------------------
std::uint64_t ROWHASH(const Look *row) {
  std::uint64_t h = 14695981039346656037ull;
  for (int x = 0; x < PC_COLUMNS; ++x)
    h = (h ^ row[x]) * 1099511628211ull;
  return h;
}

int LEADINGTRANSPARENT(const Look *cells) {
  int rows = 0;
  while (rows < PC_ROWS &&
         std::all_of(cells + rows * PC_COLUMNS, cells + (rows + 1) * PC_COLUMNS,
                     [](Look l) { return l == TRANSPARENT; }))
    ++rows;
  return rows;
}

struct RowHashes {
  std::uint64_t NOW[PC_ROWS], SHOWN[PC_ROWS], BLANK;
};

// Rows that need no drawing if the screen moved up by k rows.
int SCORE(const RowHashes &h, int k) {
  int score = 0;
  for (int y = 0; y < PC_ROWS; ++y)
    score += y + k < PC_ROWS ? h.NOW[y] == h.SHOWN[y + k] : h.NOW[y] == h.BLANK;
  return score;
}

// How far the screen's content moved up since the last frame, as far as the
// rows show it. The terminal's own lines above the start row move only by
// scrolling, so their count settles ties.
int SCROLLOF(const Look *now) {
  RowHashes h{};
  Look blank[PC_COLUMNS];
  std::fill(std::begin(blank), std::end(blank), BLANKLOOK);
  h.BLANK = ROWHASH(blank);
  for (int y = 0; y < PC_ROWS; ++y) {
    h.NOW[y] = ROWHASH(now + y * PC_COLUMNS);
    h.SHOWN[y] = ROWHASH(SHOWN + y * PC_COLUMNS);
  }
  int best = 0, bestScore = SCORE(h, 0);
  int byTerminalLines = LEADINGTRANSPARENT(SHOWN) - LEADINGTRANSPARENT(now);
  if (byTerminalLines > 0 && SCORE(h, byTerminalLines) >= bestScore)
    return byTerminalLines;
  for (int k = 1; k < PC_ROWS; ++k)
    if (int s = SCORE(h, k); s > bestScore) {
      best = k;
      bestScore = s;
    }
  return best;
}

// Moves the terminal's rows up by k, from its top row down to the screen's
// bottom row, as the screen's content moved: the lines above the screen go
// with it.
void FOLLOWSCROLL(int k) {
  int bottom = std::min(PC_ROWS - 1 + OFFSET, MIRROR_TERM.HEIGHT - 1);
  if (bottom == MIRROR_TERM.HEIGHT - 1) {
    MOVETO(bottom, 0);
    LINEFEEDS(k);
  } else if (bottom >= 0) {
    OUT += "\x1b[1;" + std::to_string(bottom + 1) + "r";
    CURROW = CURCOL = -1;
    MOVETO(bottom, 0);
    LINEFEEDS(k);
    OUT += "\x1b[r";
    CURROW = CURCOL = -1;
  }
  std::copy(SHOWN + k * PC_COLUMNS, SHOWN + CELLS, SHOWN);
  std::fill(SHOWN + CELLS - k * PC_COLUMNS, SHOWN + CELLS, BLANKLOOK);
}

// ---- Frames ----------------------------------------------------------------
int FIRSTCHANGEDROW(const Look *now) {
  for (int y = 0; y < PC_ROWS; ++y)
    if (!std::equal(now + y * PC_COLUMNS, now + (y + 1) * PC_COLUMNS,
                    SHOWN + y * PC_COLUMNS))
      return y;
  return -1;
}

// After other text, drawing goes on below it: the first changed row lands
// on the terminal's cursor row.
void REANCHOR(int firstChanged) {
  OFFSET = CURSORROWNOW() - firstChanged;
  EPOCHTOP = firstChanged;
  ANCHORLOST = false;
  CURROW = CURCOL = -1;
}

void DRAWROWS(const Look *now) {
  int columns = std::min(PC_COLUMNS, MIRROR_TERM.WIDTH);
  for (int y = 0; y < PC_ROWS; ++y) {
    const Look *row = now + y * PC_COLUMNS;
    Look *shown = SHOWN + y * PC_COLUMNS;
    if (std::equal(row, row + PC_COLUMNS, shown))
      continue;
    int t = REVEAL(y);
    for (int x = 0; t >= 0 && x < columns; ++x)
      if (row[x] != shown[x])
        PUTCELL(t, x, row[x]);
    std::copy(row, row + PC_COLUMNS, shown);
  }
}

void PLACECURSOR(UWORD location) {
  if (location >= OFFSCREEN)
    return;
  int t = REVEAL(location / PC_COLUMNS);
  if (t < 0)
    return;
  MOVETO(t, std::min(location % PC_COLUMNS, MIRROR_TERM.WIDTH - 1));
  SHOWTERMCURSOR(true);
}

bool CHANGED(const UBYTE *page, UWORD cursor, bool blink) {
  return std::memcmp(page, RAW, PC_PAGEBYTES) != 0 || cursor != RAWCURSOR ||
         blink != RAWBLINK;
}

void FRAME() {
  const UBYTE *page = VIDEO_PAGE();
  UWORD cursor = VIDEO_CURSOR();
  bool blink = VIDEO_BLINK();
  if (MIRROR_TERM.FD < 0 || !CHANGED(page, cursor, blink))
    return;
  std::memcpy(RAW, page, PC_PAGEBYTES);
  RAWCURSOR = cursor;
  RAWBLINK = blink;
  static Look now[CELLS];
  LOOKS(page, now);
  int first = FIRSTCHANGEDROW(now);
  if (ANCHORLOST && first < 0)
    return; // the cursor alone moved: it stays behind the other text
  MIRROR_READSIZE();
  bool reanchored = ANCHORLOST;
  if (reanchored)
    REANCHOR(first);
  int scrolled = reanchored || first < 0 ? 0 : SCROLLOF(now);
  SHOWTERMCURSOR(false);
  if (scrolled)
    FOLLOWSCROLL(scrolled);
  DRAWROWS(now);
  PLACECURSOR(cursor);
  SETPEN(PLAIN);
  FLUSH();
}

// The lowest row of the current drawing that shows text, or -1.
int LASTINKEDROW() {
  for (int y = PC_ROWS - 1; y >= EPOCHTOP; --y)
    if (std::any_of(SHOWN + y * PC_COLUMNS, SHOWN + (y + 1) * PC_COLUMNS,
                    INKED))
      return y;
  return -1;
}

// The screen row below the last line drawn (or the cursor's row, when that
// is lower), where what follows the drawing overwrites nothing; -1 when the
// terminal's cursor is to stay where it is.
int BELOWROW() {
  if (MIRROR_TERM.FD < 0 || ANCHORLOST)
    return -1;
  int cursorRow = RAWCURSOR < OFFSCREEN ? RAWCURSOR / PC_COLUMNS : -1;
  int target = std::max({LASTINKEDROW() + 1, cursorRow, EPOCHTOP});
  return !EMITTED && target == ORIGIN.ROW ? -1 : target;
}

// Puts the terminal's cursor at the start of the row below the drawing.
void PLACEBELOW() {
  FRAME();
  int target = BELOWROW();
  if (target < 0)
    return;
  int t = target + OFFSET;
  if (t >= MIRROR_TERM.HEIGHT)
    SCROLLTERMINAL(t - MIRROR_TERM.HEIGHT + 1);
  else
    MOVETO(std::max(t, 0), 0);
  SETPEN(PLAIN);
  SHOWTERMCURSOR(true);
  FLUSH();
}

// What a signal that ends the process now writes to the terminal: what
// PLACEBELOW would, for the drawing as it stands.
void UPDATERESTORE() {
  if (!EMITTED)
    return;
  std::string bytes = "\x1b[0m";
  if (int target = BELOWROW(); target >= 0) {
    int t = std::max(target + OFFSET, 0), bottom = MIRROR_TERM.HEIGHT - 1;
    bytes += "\x1b[" + std::to_string(std::min(t, bottom) + 1) + ";1H";
    bytes.append(static_cast<std::size_t>(std::max(t - bottom, 0)), '\n');
  }
  MIRROR_SETRESTORE(bytes + "\x1b[?25h");
}

void BEFOREOUTPUT() {
  if (MIRROR_TERM.FD < 0)
    return;
  PLACEBELOW();
  ANCHORLOST = true;
  CURROW = CURCOL = -1;
  UPDATERESTORE();
}

// ---- The screen as text -----------------------------------------------------
// The final 25 rows in UTF-8, each without its trailing blanks and ended by
// a line feed.
void DUMPSCREEN() {
  const std::string &path = PC_CONFIG().SCREENDUMP;
  if (path.empty())
    return;
  const UBYTE *page = VIDEO_PAGE();
  std::string text;
  for (int y = 0; y < PC_ROWS; ++y) {
    std::string line;
    for (int x = 0; x < PC_COLUMNS; ++x)
      line += GLYPHS[page[(y * PC_COLUMNS + x) * 2]];
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  std::FILE *f = std::fopen(path.c_str(), "wb");
  bool written =
      f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f) != 0)
    written = false;
  if (!written)
    std::fprintf(stderr, "YPC_SCREENDUMP: %s: %s\n", path.c_str(),
                 std::strerror(errno));
}

void SHUTDOWN() {
  if (MIRROR_TERM.FD >= 0)
    PLACEBELOW();
  DUMPSCREEN();
}

} // namespace

MIRROR_ORIGIN MIRROR_OPEN() {
  if (!MIRROR_OPENTERMINAL())
    return {0, 0};
  int row = 0, column = 0;
  if (!MIRROR_QUERYCURSOR(row, column)) {
    row = MIRROR_TERM.HEIGHT - 1; // the likeliest place of a shell's cursor
    column = 0;
  }
  ORIGIN = {static_cast<UBYTE>(std::min(row, PC_ROWS - 1)),
            static_cast<UBYTE>(std::min(column, PC_COLUMNS - 1))};
  OFFSET = row - ORIGIN.ROW;
  return ORIGIN;
}

void MIRROR_START() {
  bool dump = !PC_CONFIG().SCREENDUMP.empty();
  if (MIRROR_TERM.FD < 0 && !dump)
    return;
  BUILDGLYPHS();
  PC_ONSHUTDOWN(SHUTDOWN);
  if (MIRROR_TERM.FD < 0)
    return;
  const UBYTE *page = VIDEO_PAGE();
  std::memcpy(RAW, page, PC_PAGEBYTES);
  RAWCURSOR = VIDEO_CURSOR();
  RAWBLINK = VIDEO_BLINK();
  LOOKS(page, SHOWN);
  PC_BEFOREOUTPUT(BEFOREOUTPUT);
  MIRROR_COUNTDOWN = POLLSPERCLOCK;
}

void MIRROR_TICK() {
  MIRROR_COUNTDOWN = MIRROR_TERM.FD >= 0 ? POLLSPERCLOCK : IDLE;
  if (MIRROR_TERM.FD < 0)
    return;
  long long now = MIRROR_NOWNS();
  if (now - LASTFRAME < FRAMENS)
    return;
  LASTFRAME = now;
  FRAME();
}

// The bell rings with the screen as it stands.
void MIRROR_BELL() {
  if (MIRROR_TERM.FD < 0)
    return;
  FRAME();
  OUT += '\a';
  FLUSH();
}
