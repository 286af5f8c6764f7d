// The terminal mirror: when standard output is a terminal, the screen's
// video memory is shown there as the PC's monitor would show it. Screen row
// y stands on terminal row y + OFFSET; at start the terminal's cursor row is
// the BIOS cursor row, and the rows above it (cells of PC_KEPTCODE in
// PC_KEPTATTR) keep what the terminal showed until the program writes there.
// Frames are drawn by the timer's interrupt, one each MIRROR_FRAMENS while the
// program runs with interrupts enabled, each as one write of the cells that
// changed; a whole-screen scroll is followed with
// the terminal's own scroll so that the lines above move with it.
#include "mirror/mirror.h"
#include "bios/bios.h"
#include "machine/machine.h"
#include "start/start.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int CELLS = PC_COLUMNS * PC_ROWS;
constexpr UWORD OFFSCREEN = CELLS; // cursor locations that show no cursor

// ---- The drawing's state ---------------------------------------------------
MIRROR_ORIGIN ORIGIN;
int OFFSET;        // terminal row of screen row 0
int EPOCHTOP;      // top screen row of what is drawn since the last anchor
bool ANCHORLOST;   // other text moved the terminal's cursor since
bool EMITTED;      // the mirror has written to the terminal
bool CURSORHIDDEN; // the mirror has hidden the terminal's cursor
MIRROR_LOOK SHOWN[CELLS]; // what the terminal shows of each cell
UBYTE RAW[PC_PAGEBYTES];  // the video memory at the last frame
UWORD RAWCURSOR;
bool RAWBLINK;

std::string OUT;                // bytes of the frame being built
int CURROW = -1, CURCOL = -1;   // the terminal's cursor after OUT; -1: unknown
MIRROR_LOOK PEN = MIRROR_PLAIN; // the style in effect after OUT

void UPDATERESTORE();
int LASTINKEDROW();

// A terminal that takes no more output is no longer mirrored.
void FLUSH() {
  if (OUT.empty())
    return;
  if (!MIRROR_WRITEALL(MIRROR_TERM.FD, OUT.data(), OUT.size())) {
    MIRROR_TERM.FD = -1;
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

void SETPEN(MIRROR_LOOK look) {
  MIRROR_LOOK style =
      MIRROR_STYLEOF(MIRROR_TERM.COLOURS ? look : MIRROR_UNCOLOURED(look));
  if (style == PEN)
    return;
  PEN = style;
  OUT += MIRROR_SGR(style);
}

void PUTCELL(int row, int column, MIRROR_LOOK look) {
  MOVETO(row, column);
  SETPEN(look);
  OUT += MIRROR_GLYPHOF(look);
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
  SETPEN(MIRROR_PLAIN);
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
std::uint64_t ROWHASH(const MIRROR_LOOK *row) {
  std::uint64_t h = 14695981039346656037ull;
  for (int x = 0; x < PC_COLUMNS; ++x)
    h = (h ^ row[x]) * 1099511628211ull;
  return h;
}

int LEADINGKEPT(const MIRROR_LOOK *cells) {
  int rows = 0;
  while (rows < PC_ROWS &&
         std::all_of(cells + rows * PC_COLUMNS, cells + (rows + 1) * PC_COLUMNS,
                     [](MIRROR_LOOK l) { return l == MIRROR_KEPT; }))
    ++rows;
  return rows;
}

struct ROWHASHES {
  std::uint64_t NOW[PC_ROWS], SHOWN[PC_ROWS], BLANK;
};

// Rows that need no drawing if the screen moved up by k rows.
int SCORE(const ROWHASHES &h, int k) {
  int score = 0;
  for (int y = 0; y < PC_ROWS; ++y)
    score += y + k < PC_ROWS ? h.NOW[y] == h.SHOWN[y + k] : h.NOW[y] == h.BLANK;
  return score;
}

// How far the screen's content moved up since the last frame, as far as the
// rows show it. The terminal's own lines above the start row move only by
// scrolling, so their count settles ties.
int SCROLLOF(const MIRROR_LOOK *now) {
  ROWHASHES h{};
  MIRROR_LOOK blank[PC_COLUMNS];
  std::fill(std::begin(blank), std::end(blank), MIRROR_PLAIN);
  h.BLANK = ROWHASH(blank);
  for (int y = 0; y < PC_ROWS; ++y) {
    h.NOW[y] = ROWHASH(now + y * PC_COLUMNS);
    h.SHOWN[y] = ROWHASH(SHOWN + y * PC_COLUMNS);
  }
  int best = 0, bestScore = SCORE(h, 0);
  int byTerminalLines = LEADINGKEPT(SHOWN) - LEADINGKEPT(now);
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
  std::fill(SHOWN + CELLS - k * PC_COLUMNS, SHOWN + CELLS, MIRROR_PLAIN);
}

// ---- Frames ----------------------------------------------------------------
int FIRSTCHANGEDROW(const MIRROR_LOOK *now) {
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

void DRAWROWS(const MIRROR_LOOK *now) {
  int columns = std::min(PC_COLUMNS, MIRROR_TERM.WIDTH);
  for (int y = 0; y < PC_ROWS; ++y) {
    const MIRROR_LOOK *row = now + y * PC_COLUMNS;
    MIRROR_LOOK *shown = SHOWN + y * PC_COLUMNS;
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

// Cells shown with text, marked as unknown so that the next frame draws
// them again: a terminal that changed its size may have moved them.
void FORGETINKED() {
  constexpr MIRROR_LOOK UNKNOWN = MIRROR_KEPT - 1;
  std::replace_if(SHOWN, SHOWN + CELLS, MIRROR_INKED, UNKNOWN);
}

// A terminal that changed its size keeps its cursor's line in view: lines
// go off its top when it shrinks below that line. The drawing follows the
// cursor's line and is drawn again within the new size, with no line feed
// but those that its own rows need.
bool FOLLOWRESIZE() {
  int height = MIRROR_TERM.HEIGHT, width = MIRROR_TERM.WIDTH;
  MIRROR_TERM.RESIZED = 0;
  MIRROR_READSIZE();
  if (height == MIRROR_TERM.HEIGHT && width == MIRROR_TERM.WIDTH)
    return false;
  int row = CURROW >= 0 ? CURROW : std::max(LASTINKEDROW(), EPOCHTOP) + OFFSET;
  OFFSET -= row - std::min(row, MIRROR_TERM.HEIGHT - 1);
  CURROW = CURCOL = -1;
  FORGETINKED();
  return true;
}

void FRAME() {
  const UBYTE *page = VIDEO_PAGE();
  UWORD cursor = VIDEO_CURSOR();
  bool blink = VIDEO_BLINK();
  if (MIRROR_TERM.FD < 0)
    return;
  bool changed = CHANGED(page, cursor, blink);
  if (!changed && !MIRROR_TERM.RESIZED)
    return;
  bool resized = FOLLOWRESIZE();
  if (!resized && !changed)
    return;
  std::memcpy(RAW, page, PC_PAGEBYTES);
  RAWCURSOR = cursor;
  RAWBLINK = blink;
  static MIRROR_LOOK now[CELLS];
  MIRROR_LOOKS(page, now);
  int first = FIRSTCHANGEDROW(now);
  if (ANCHORLOST && first < 0)
    return; // the cursor alone moved: it stays behind the other text
  bool reanchored = ANCHORLOST;
  if (reanchored)
    REANCHOR(first);
  int scrolled = reanchored || resized || first < 0 ? 0 : SCROLLOF(now);
  SHOWTERMCURSOR(false);
  if (scrolled)
    FOLLOWSCROLL(scrolled);
  DRAWROWS(now);
  PLACECURSOR(cursor);
  SETPEN(MIRROR_PLAIN);
  FLUSH();
}

// The lowest row of the current drawing that shows text, or -1.
int LASTINKEDROW() {
  for (int y = PC_ROWS - 1; y >= EPOCHTOP; --y)
    if (std::any_of(SHOWN + y * PC_COLUMNS, SHOWN + (y + 1) * PC_COLUMNS,
                    MIRROR_INKED))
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
  SETPEN(MIRROR_PLAIN);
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
      line += MIRROR_GLYPH(page[(y * PC_COLUMNS + x) * 2]);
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
  MIRROR_TAKELATEREPORT();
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
  MIRROR_BUILDGLYPHS();
  PC_ONSHUTDOWN(SHUTDOWN);
  if (MIRROR_TERM.FD < 0)
    return;
  const UBYTE *page = VIDEO_PAGE();
  std::memcpy(RAW, page, PC_PAGEBYTES);
  RAWCURSOR = VIDEO_CURSOR();
  RAWBLINK = VIDEO_BLINK();
  MIRROR_LOOKS(page, SHOWN);
  PC_BEFOREOUTPUT(BEFOREOUTPUT);
  TIMER_ARM(MIRROR_FRAMENS);
}

// A terminal that takes no more output needs the timer no more.
void MIRROR_TICK() {
  if (MIRROR_TERM.FD < 0)
    return;
  FRAME();
  if (MIRROR_TERM.FD >= 0)
    TIMER_ARM(MIRROR_FRAMENS);
}

// The bell rings with the screen as it stands.
void MIRROR_BELL() {
  if (MIRROR_TERM.FD < 0)
    return;
  FRAME();
  OUT += '\a';
  FLUSH();
}
