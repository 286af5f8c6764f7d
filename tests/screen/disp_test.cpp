// The display primitives on a record of their own: writing and its control
// characters, wrapping, literal next, scrolling, clearing and clipping, the
// cursor, several windows on one screen.
#include "cases.h"
#include "life.h"
#include "machine/machine.h"
#include "screen/y_screen.h"
#include "screen_view.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace screenview;

// Runs body in a program life once the screen is installed.
void INLIFE(const std::function<void()> &body, bool mono = false) {
  ytest::LifeOptions options;
  // The video type is chosen through the life's environment, so it must be set before RunLife
  // starts.
  if (mono)
    options.env["YPC_VIDEO"] = "mono";
  ytest::LifeResult r = ytest::RunLife(
      [&] {
        // Comes before body because VRAM() depends on Y_RSEG and WHOLESCREEN() on Y_DTYPE.
        Y_SCINST();
        body();
        return INT(0);
      },
      options);
  EXPECT_EQ(r.exitCode, 0);
}

// A window over the whole screen as an open leaves it, its cursor at (x, y).
SCRREC WHOLESCREEN(UBYTE x = 0, UBYTE y = 0) {
  // Zeroing puts the window's top left at (0, 0) and clears MODE: no wrapping, nothing pending.
  // WRIGHT and WBOTTOM are exclusive, one past the last column and row.
  SCRREC r{};
  r.WRIGHT = COLUMNS;
  r.WBOTTOM = ROWS;
  r.CURX = x;
  r.CURY = y;
  // The same attributes as in MONOBLANK and COLOURBLANK.
  r.ATTR = Y_DTYPE == 7 ? 0x10 : 0x0F;
  return r;
}

void WRITE(SCRREC &r, const std::string &bytes) {
  Y_DWRITE(&r, bytes.data(), static_cast<UINT>(bytes.size()));
}

// A cell number as the CRT controller counts, not a byte offset: AT(0, 5) is 400, while that
// cell's bytes start at 800.
UWORD AT(int x, int y) { return static_cast<UWORD>(y * COLUMNS + x); }

// The alphabet over and over, so a shifted or lost glyph shows up. Index 79 is B and index 84 is
// G.
std::string LETTERS(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += static_cast<char>('A' + i % 26);
  return s;
}

TEST(Dwrite, TextReachingTheRightEdge) {
  INLIFE([] {
    SCRREC r = WHOLESCREEN();
    // Without SCR_AUTOWRAP the five letters beyond column 79 are dropped. The cursor stays on the
    // last column, and SCR_WRAPPENDING records that this column is already filled.
    WRITE(r, LETTERS(85));
    EXPECT_EQ(ROW(0), LETTERS(80));
    EXPECT_EQ(ROW(1), "");
    EXPECT_EQ(r.CURX, 79);
    EXPECT_TRUE(r.MODE & SCR_WRAPPENDING);
    EXPECT_EQ(HWCURSOR(), AT(79, 0));
    WRITE(r, "\r");
    EXPECT_EQ(r.CURX, 0);
    EXPECT_FALSE(r.MODE & SCR_WRAPPENDING);

    WIPE();
    SCRREC w = WHOLESCREEN(0, 3);
    w.MODE = SCR_AUTOWRAP;
    // With SCR_AUTOWRAP the wrap happens when the next glyph arrives: the 81st letter goes to row
    // 4, and the five letters CDEFG leave the cursor at column 5.
    WRITE(w, LETTERS(85));
    EXPECT_EQ(ROW(3), LETTERS(80));
    EXPECT_EQ(ROW(4), LETTERS(85).substr(80));
    EXPECT_EQ(w.CURX, 5);
    EXPECT_EQ(w.CURY, 4);
  });
}

TEST(Dwrite, FullLineThenCarriageReturnAndLineFeedIsOneNewLine) {
  INLIFE([] {
    SCRREC r = WHOLESCREEN();
    r.MODE = SCR_AUTOWRAP;
    // After 80 glyphs the cursor is still on row 0 with the wrap pending. The carriage return
    // cancels it and the line feed goes to row 1. Wrapping at once on the 80th glyph would put X
    // on row 2.
    WRITE(r, LETTERS(80) + "\r\nX");
    EXPECT_EQ(ROW(1), "X");
    EXPECT_EQ(ROW(2), "");
  });
}

TEST(Dwrite, LowerEolMaskLetsGlyphsOverwriteTheLastColumn) {
  INLIFE([] {
    // Y_EOL masks the mode bits that count at the end of a line. With the pending bit masked out,
    // each further glyph is drawn over column 79, so the last of the 85 letters, G, remains.
    Y_EOL = static_cast<UBYTE>(~SCR_WRAPPENDING);
    SCRREC r = WHOLESCREEN();
    WRITE(r, LETTERS(85));
    EXPECT_EQ(CHARAT(79, 0), LETTERS(85).back());
  });
}

TEST(Dwrite, LiteralNext) {
  struct Case {
    // Written one by one to the same record. The case split after 0xFF checks that the pending
    // literal is kept in the record between calls.
    std::vector<std::string> writes;
    std::string cells; // row 0 afterwards
    UBYTE cursorX, cursorY;
  };
  // 0xFF makes the next byte a glyph, even a control character or another 0xFF. In "A\xFF", "\nB"
  // the line feed is drawn in column 1, so the cursor ends at column 3 of row 0.
  const Case cases[] = {
      {{"\xFF\r"}, "\r", 1, 0},
      {{"\xFF\xFF"}, "\xFF", 1, 0},
      {{"A\xFF", "\nB"}, "A\nB", 3, 0},
      {{"\xFF\x07\xFF\x1B"}, "\x07\x1B", 2, 0},
  };
  INLIFE([&] {
    for (const Case &c : cases) {
      WIPE();
      SCRREC r = WHOLESCREEN();
      for (const std::string &w : c.writes)
        WRITE(r, w);
      EXPECT_EQ(TEXTAT(0, 0, static_cast<int>(c.cells.size())), c.cells);
      EXPECT_EQ(r.CURX, c.cursorX);
      EXPECT_EQ(r.CURY, c.cursorY);
      // The flag lasts for one byte only.
      EXPECT_FALSE(r.MODE & SCR_LITERAL);
    }
    SCRREC r = WHOLESCREEN();
    // A write that ends in 0xFF leaves the flag set for the next write.
    WRITE(r, "\xFF");
    EXPECT_TRUE(r.MODE & SCR_LITERAL);
  });
}

// An interrupt that came due while interrupts were disabled runs when the
// first glyph's store enables them again, before the next glyph is drawn,
// and only once: in a run of plain glyphs as after a literal next.
TEST(Dwrite, ADueInterruptRunsRightAfterTheFirstGlyph) {
  INLIFE([] {
    // The literal is split because a hex escape takes every hex digit that follows, and A to D are
    // hex digits.
    for (std::string text : {"ABCD", "\xFF"
                                     "ABCD"}) {
      WIPE();
      SCRREC r = WHOLESCREEN();
      // Static, so that the handler can reach them without a capture. They outlive each pass,
      // which is why runs is set back to 0 below.
      static int runs;
      static std::string seen;
      runs = 0;
      // Must come before PC_RAISE: with interrupts disabled, the handler stays due until the write
      // enables them.
      PC_CLI();
      PC_RAISE([] {
        ++runs;
        seen = TEXTAT(0, 0, 4);
      });
      WRITE(r, text);
      EXPECT_EQ(runs, 1) << ytest::CaseName(text);
      // The handler saw one glyph and three blanks of the wiped row, so it ran after the first
      // store and before the second.
      EXPECT_EQ(seen, "A   ") << ytest::CaseName(text);
      EXPECT_EQ(TEXTAT(0, 0, 4), "ABCD") << ytest::CaseName(text);
      // The write returns with interrupts enabled, although it was entered with them disabled.
      EXPECT_TRUE(PC_PUSHF() & PC_IF);
    }
  });
}

// The same bytes with a literal next before each glyph: every glyph then
// takes the general path, one at a time, instead of the loop that draws a
// run of plain glyphs.
std::string LITERALLY(const std::string &bytes) {
  std::string out;
  for (char b : bytes) {
    // Control characters and 0xFF go through unprefixed, because a prefix would draw them instead
    // of letting them act. The casts matter where char is signed: bytes from 0x80 up would be
    // negative and fail the first test.
    if (static_cast<UBYTE>(b) >= 0x20 && static_cast<UBYTE>(b) != 0xFF)
      out += '\xFF';
    out += b;
  }
  return out;
}

// The two ways of drawing a glyph leave the same video memory, cursor and
// mode, in every window, from every start and under every wrap rule.
TEST(Dwrite, RunsOfPlainGlyphsDrawAsTheGeneralPath) {
  struct Case {
    const char *what;
    // The bottom right corner is exclusive. The shift binds tighter than the bar, so 80 | 25 << 8
    // is column 80, row 25.
    UWORD topLeft, bottomRight; // the window, column | row << 8
    UBYTE x, y;                 // the cursor in the window
    UBYTE mode;
    UBYTE eol;
    std::string bytes;
  };
  // The starts are chosen to reach each edge. "wrapped and scrolled" begins on row 23: 160 letters
  // fill the last two rows, and the remaining ten force a scroll. "controls between runs" begins
  // at column 15 of the last row in a window of 20 by 3, so its line feeds scroll inside the
  // window.
  const Case cases[] = {
      {"a line", 0, 80 | 25 << 8, 3, 4, 0, 0xFF, "Hello, world"},
      {"to the right edge", 0, 80 | 25 << 8, 70, 0, 0, 0xFF, LETTERS(15)},
      {"wrapped and scrolled", 0, 80 | 25 << 8, 0, 23, SCR_AUTOWRAP, 0xFF,
       LETTERS(170)},
      {"no scroll on the last row", 0, 80 | 25 << 8, 0, 24,
       SCR_AUTOWRAP | SCR_NOSCROLL, 0xFF, LETTERS(100)},
      {"controls between runs", 10 | 5 << 8, 30 | 8 << 8, 15, 2, SCR_AUTOWRAP,
       0xFF, "ab\r\ncd\bX\x07" + LETTERS(25) + "\n\x1B" + LETTERS(3)},
      {"a lower end-of-line mask", 0, 80 | 25 << 8, 75, 1, 0,
       static_cast<UBYTE>(~SCR_WRAPPENDING), LETTERS(12)},
      {"a mask that drops the wrap rule", 0, 80 | 25 << 8, 60, 1, SCR_AUTOWRAP,
       static_cast<UBYTE>(~SCR_AUTOWRAP), LETTERS(30)},
      {"past the screen's edge", 70 | 20 << 8, 250 | 200 << 8, 0, 3,
       SCR_AUTOWRAP, 0xFF, LETTERS(200) + "\r\n" + LETTERS(30)},
  };
  INLIFE([&] {
    for (const Case &c : cases) {
      // Starts from a wiped screen and a fresh record each time, so two results differ only
      // through the bytes written.
      auto draw = [&c](const std::string &bytes) {
        WIPE();
        Y_EOL = c.eol;
        SCRREC r = WHOLESCREEN();
        r.ATTR = 0x1E;
        // The window comes first, because setting it moves the cursor to its corner and the cursor
        // position is relative to it. MODE comes last, so the write starts with exactly the mode
        // of the case.
        Y_DCNTL(&r, DCNTL_WINDOW, c.topLeft, c.bottomRight, 0);
        Y_DCNTL(&r, DCNTL_CURSOR, c.x, c.y, 0);
        r.MODE = c.mode;
        WRITE(r, bytes);
        // Y_EOL is global and would otherwise carry this case's mask into code that expects the
        // full one.
        Y_EOL = 0xFF;
        // A copy of all 4000 bytes, characters and attributes, since the next draw overwrites
        // video memory.
        std::string cells(reinterpret_cast<const char *>(VRAM()),
                          COLUMNS * ROWS * 2);
        return std::tuple(cells, HWCURSOR(), r.CURX, r.CURY, r.MODE);
      };
      // The compiler may evaluate the two calls in either order; that is harmless because each one
      // resets what it uses.
      EXPECT_EQ(draw(c.bytes), draw(LITERALLY(c.bytes))) << c.what;
    }
  });
}

TEST(Dwrite, LineFeedOnTheLastRow) {
  INLIFE([] {
    for (bool noScroll : {false, true}) {
      WIPE();
      PUTCELL(0, 23, 'X');
      PUTCELL(0, 24, 'Y');
      SCRREC r = WHOLESCREEN(0, 24);
      r.MODE = noScroll ? SCR_NOSCROLL : 0;
      // By default the line feed scrolls the window up: Y moves to row 23 and a blank row appears
      // below. With SCR_NOSCROLL neither the cells nor the cursor move.
      WRITE(r, "\n");
      EXPECT_EQ(ROW(23), noScroll ? "X" : "Y");
      EXPECT_EQ(ROW(24), noScroll ? "Y" : "");
      // 0x0759 is the untouched Y (0x59) with PUTCELL's default attribute 0x07. The row scrolled
      // in has the screen's blank instead, which differs from the 0x07 blanks of WIPE.
      EXPECT_EQ(CELLAT(0, 24), noScroll ? 0x0759 : COLOURBLANK);
      EXPECT_EQ(r.CURY, 24);
    }
  });
}

TEST(Dwrite, Backspace) {
  INLIFE([] {
    WIPE();
    PUTCELL(0, 5, 'K');
    SCRREC r = WHOLESCREEN(0, 5);
    // At the left edge a backspace goes to the last column of the row above.
    WRITE(r, "\b");
    EXPECT_EQ(r.CURX, 79);
    EXPECT_EQ(r.CURY, 4);
    EXPECT_EQ(ROW(5), "K"); // nothing is erased
    WRITE(r, "\b");
    EXPECT_EQ(r.CURX, 78);

    WIPE();
    PUTCELL(0, 0, 'T');
    PUTCELL(0, 24, 'B');
    SCRREC top = WHOLESCREEN(0, 0);
    // With no row above, the window scrolls down by one: T moves to row 1, and the cursor ends at
    // the right edge of the new blank row 0.
    WRITE(top, "\b");
    EXPECT_EQ(ROW(0), "");
    EXPECT_EQ(ROW(1), "T");
    EXPECT_EQ(top.CURX, 79);
    EXPECT_EQ(top.CURY, 0);
  });
}

TEST(Dwrite, OtherControlsChangeNothing) {
  INLIFE([] {
    SCRREC r = WHOLESCREEN(4, 2);
    WRITE(r, "ab");
    // TEXTAT runs on from one row into the next, because cells are numbered through; 2000
    // characters from (0, 0) are the whole screen.
    std::string before = TEXTAT(0, 0, COLUMNS * ROWS);
    WRITE(r, "\t\x1B\x01\x1F\x0B");
    EXPECT_EQ(TEXTAT(0, 0, COLUMNS * ROWS), before);
    // Column 4 plus the two letters written before; the control characters, the tab included, add
    // nothing.
    EXPECT_EQ(r.CURX, 6);
    EXPECT_EQ(r.CURY, 2);
  });
}

TEST(Dwrite, FormFeedBlanksTheWindowWhateverTheStyle) {
  for (bool mono : {false, true}) {
    INLIFE(
        [mono] {
          for (int y = 0; y < ROWS; ++y)
            for (int x = 0; x < COLUMNS; ++x)
              PUTCELL(x, y, '#');
          SCRREC r = WHOLESCREEN();
          Y_DCNTL(&r, DCNTL_WINDOW, 10 | 5 << 8, 20 | 8 << 8, 0);
          // An attribute unlike either blank, which shows that clearing doesn't take its colour
          // from the record.
          r.ATTR = 0x70;
          WRITE(r, "abc\f");
          UWORD blank = mono ? MONOBLANK : COLOURBLANK;
          // Goes one cell beyond the window on every side: the window covers columns 10 to 19 and
          // rows 5 to 7. Testing for equality with inside catches both a cell missed and a cell
          // cleared outside.
          for (int y = 4; y <= 8; ++y)
            for (int x = 9; x <= 20; ++x) {
              bool inside = x >= 10 && x < 20 && y >= 5 && y < 8;
              EXPECT_EQ(CELLAT(x, y) == blank, inside) << x << "," << y;
            }
          EXPECT_EQ(r.CURX, 10);
          EXPECT_EQ(r.CURY, 5);
        },
        mono);
  }
}

// A 4 by 3 rectangle at column 5, row 3 of the screen holding
// ABCD / EFGH / IJKL, moved by each displacement.
TEST(Dcntl, ScrollInEveryDirection) {
  struct Case {
    int dx, dy;
    const char *rows[3];
  };
  // Positive dx moves right and positive dy moves down. Cells uncovered by the move become blank,
  // and a displacement as large as the rectangle, such as (0, 3) or (-4, 0), blanks all of it.
  const Case cases[] = {
      {0, -1, {"EFGH", "IJKL", "    "}}, {0, 1, {"    ", "ABCD", "EFGH"}},
      {1, 0, {" ABC", " EFG", " IJK"}},  {-1, 0, {"BCD ", "FGH ", "JKL "}},
      {2, 1, {"    ", "  AB", "  EF"}},  {-1, -2, {"JKL ", "    ", "    "}},
      {0, 3, {"    ", "    ", "    "}},  {-4, 0, {"    ", "    ", "    "}},
  };
  INLIFE([&] {
    for (const Case &c : cases) {
      for (int y = 0; y < ROWS; ++y)
        for (int x = 0; x < COLUMNS; ++x)
          PUTCELL(x, y, '.');
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
          PUTCELL(5 + x, 3 + y, static_cast<UBYTE>('A' + y * 4 + x));
      SCRREC r = WHOLESCREEN(1, 1);
      // Each displacement is a signed byte, the column in the low one and the row in the high one:
      // (-1, -2) becomes 0xFEFF. Without the masks a negative dx would set the bits of dy as well.
      UWORD displacement =
          static_cast<UWORD>((c.dy & 0xFF) << 8 | (c.dx & 0xFF));
      Y_DCNTL(&r, DCNTL_SCROLL, 5 | 3 << 8, 9 | 6 << 8, displacement);
      for (int y = 0; y < 3; ++y)
        EXPECT_EQ(TEXTAT(5, 3 + y, 4), c.rows[y]) << c.dx << "," << c.dy;
      // Six cells from column 4 on the rows just above and below the rectangle, corners included,
      // must keep their dots. The next two checks look at its left and right sides.
      EXPECT_EQ(TEXTAT(4, 2, 6) + TEXTAT(4, 6, 6), "............");
      EXPECT_EQ(CHARAT(4, 4), '.');
      EXPECT_EQ(CHARAT(9, 4), '.');
      // Scrolling leaves the cursor where the record has it.
      EXPECT_EQ(HWCURSOR(), AT(1, 1));
    }
  });
}

TEST(Dcntl, ClearIsCutAtTheWindowsEdges) {
  INLIFE([] {
    for (int y = 0; y < ROWS; ++y)
      for (int x = 0; x < COLUMNS; ++x)
        PUTCELL(x, y, '.');
    SCRREC r = WHOLESCREEN();
    Y_DCNTL(&r, DCNTL_WINDOW, 10 | 5 << 8, 20 | 10 << 8, 0);
    // The corners are relative to the window and cut at its edges. The top left (5, 2) is (15, 7)
    // on the screen, and the bottom right is cut to column 20 and row 10, both exclusive. So
    // columns 15 to 19 of rows 7 to 9 are cleared.
    Y_DCNTL(&r, DCNTL_CLEAR, 5 | 2 << 8, 50 | 50 << 8, 0);
    EXPECT_EQ(TEXTAT(14, 7, 7), ".     .");
    EXPECT_EQ(TEXTAT(14, 9, 7), ".     .");
    EXPECT_EQ(CHARAT(15, 10), '.');
    EXPECT_EQ(CHARAT(15, 6), '.');

    std::string before = TEXTAT(0, 0, COLUMNS * ROWS);
    // The second corner lies above and to the left of the first. Such a rectangle is empty, and
    // neither call changes a cell.
    Y_DCNTL(&r, DCNTL_CLEAR, 8 | 4 << 8, 3 | 2 << 8, 0);
    Y_DCNTL(&r, DCNTL_SCROLL, 8 | 4 << 8, 3 | 2 << 8, 1);
    EXPECT_EQ(TEXTAT(0, 0, COLUMNS * ROWS), before);
  });
}

TEST(Dcntl, SetCursorStaysInTheWindow) {
  struct Case {
    // The position asked for is relative to the window, the expected x and y are on the screen. In
    // the window at (10, 5), (3, 2) gives (13, 7), and (30, 30) is held at the last cell, (29,
    // 14).
    UBYTE column, row;
    UBYTE x, y;
  };
  const Case whole[] = {{100, 3, 79, 3}, {2, 40, 2, 24}, {7, 9, 7, 9}};
  const Case window[] = {{3, 2, 13, 7}, {30, 30, 29, 14}};
  INLIFE([&] {
    SCRREC r = WHOLESCREEN();
    for (const Case &c : whole) {
      Y_DCNTL(&r, DCNTL_CURSOR, c.column, c.row, 0);
      EXPECT_EQ(r.CURX, c.x);
      EXPECT_EQ(r.CURY, c.y);
      EXPECT_EQ(HWCURSOR(), AT(c.x, c.y));
    }
    Y_DCNTL(&r, DCNTL_WINDOW, 10 | 5 << 8, 30 | 15 << 8, 0);
    // Setting a window also moves the cursor to its top left corner.
    EXPECT_EQ(HWCURSOR(), AT(10, 5));
    for (const Case &c : window) {
      Y_DCNTL(&r, DCNTL_CURSOR, c.column, c.row, 0);
      EXPECT_EQ(r.CURX, c.x);
      EXPECT_EQ(r.CURY, c.y);
    }
    // The cursor is already on the window's last column, so the letters run against the edge and
    // leave a wrap pending, which the next positioning has to drop.
    WRITE(r, LETTERS(30));
    EXPECT_TRUE(r.MODE & SCR_WRAPPENDING);
    Y_DCNTL(&r, DCNTL_CURSOR, 0, 0, 0);
    EXPECT_FALSE(r.MODE & SCR_WRAPPENDING);
  });
}

TEST(Dcntl, HiddenCursorIsParkedOffTheScreen) {
  INLIFE([] {
    SCRREC r = WHOLESCREEN(3, 4);
    Y_DCNTL(&r, DCNTL_HIDE, 1, 0, 0);
    // 80 * 25 is the first location behind the visible cells.
    EXPECT_EQ(HWCURSOR(), 2000);
    WRITE(r, "ab\r\n");
    EXPECT_EQ(HWCURSOR(), 2000);
    Y_DCNTL(&r, DCNTL_HIDE, 0, 0, 0);
    // The record's cursor went on moving while hidden, from (3, 4) to the start of the next row,
    // and showing it again puts the hardware cursor there.
    EXPECT_EQ(HWCURSOR(), AT(0, 5));
  });
}

TEST(Dwrite, SeveralWindowsOnOneScreen) {
  INLIFE([] {
    SCRREC left = WHOLESCREEN(), right = WHOLESCREEN();
    Y_DCNTL(&left, DCNTL_WINDOW, 0 | 0 << 8, 40 | 2 << 8, 0);
    Y_DCNTL(&right, DCNTL_WINDOW, 40 | 0 << 8, 80 | 2 << 8, 0);
    right.ATTR = 0x70;
    WRITE(left, "left\r\n");
    // The line feed after "more" comes on the window's last row, so only columns 40 to 79 scroll:
    // "more" moves up to row 0 and the left window keeps its text.
    WRITE(right, "right\r\nmore\r\n");
    EXPECT_EQ(HWCURSOR(), AT(40, 1)); // the right window scrolled once
    // There is one hardware cursor, and it follows the record written last. The left record has
    // kept its own place, the start of row 1.
    WRITE(left, "again");
    EXPECT_EQ(HWCURSOR(), AT(5, 1));
    EXPECT_EQ(TEXTAT(0, 0, 4), "left");
    EXPECT_EQ(TEXTAT(0, 1, 5), "again");
    EXPECT_EQ(TEXTAT(40, 0, 4), "more");
    EXPECT_EQ(ATTRAT(40, 0), 0x70);
    EXPECT_EQ(ATTRAT(0, 0), 0x0F);
  });
}

// In a window wider than the screen the glyphs beyond the screen's edge are
// dropped, and the cursor goes on moving as if they had been drawn.
TEST(Dwrite, TextPastTheScreensEdgeMovesTheCursorOn) {
  INLIFE([] {
    SCRREC r = WHOLESCREEN();
    Y_DCNTL(&r, DCNTL_WINDOW, 70 | 20 << 8, 250 | 200 << 8, 0);
    // Only columns 70 to 79 of this window are on the screen, so A to J are drawn and K to O are
    // dropped. The carriage return then goes back to column 70, and xy replaces A and B.
    WRITE(r, LETTERS(15) + "\rxy");
    EXPECT_EQ(TEXTAT(70, 20, 10), "xyCDEFGHIJ");
    WRITE(r, LETTERS(20));
    // Column 72 after xy, plus 20 letters. Only the first eight of them still fit on the screen.
    EXPECT_EQ(r.CURX, 92);
    EXPECT_EQ(TEXTAT(70, 20, 10), "xyABCDEFGH");
  });
}

TEST(Dwrite, WindowBeyondTheScreenStaysInsideThePage) {
  INLIFE([] {
    // Maps more than the visible page of 4000 bytes. What lies behind it is saved and compared at
    // the end, so a store past the last cell shows up.
    auto *memory = static_cast<UBYTE *>(PC_REALPTR(Y_RSEG, 0, 0x8000));
    std::vector<UBYTE> after(memory + 4000, memory + 0x8000);
    SCRREC r = WHOLESCREEN();
    Y_DCNTL(&r, DCNTL_WINDOW, 70 | 20 << 8, 250 | 200 << 8, 0);
    r.MODE = SCR_AUTOWRAP;
    // Repeats wrapping and line feeds in a window far taller than the screen. The two backspaces
    // at the start of a row step to the far end of the row above, at a column beyond the screen's
    // edge.
    for (int i = 0; i < 40; ++i)
      WRITE(r, LETTERS(300) + "\r\n\b\b");
    // A rectangle up to column and row 255, larger than the window itself, moved by three columns
    // and three rows.
    Y_DCNTL(&r, DCNTL_SCROLL, 0, 0xFFFF, 0x0303);
    Y_DCNTL(&r, DCNTL_CURSOR, 200, 200, 0);
    WRITE(r, "xyz\f");
    EXPECT_EQ(std::vector<UBYTE>(memory + 4000, memory + 0x8000), after);
    // The form feed has still cleared the part of the window that is on the screen.
    EXPECT_EQ(CELLAT(75, 22), COLOURBLANK);
  });
}

} // namespace
