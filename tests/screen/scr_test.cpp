// The screen device through its handle: opening, the starting row and its
// carrying over, writes, every control sub-function, information, styles on
// both adapters, refusals, and the BIOS cursor at exit.
#include "life.h"

#include "io/y_io.h"
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "screen/y_screen.h"
#include "screen_view.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

using namespace screenview;

// Runs body in a program life with the screen device installed. The BIOS
// cursor is put on `startRow` first, as DOS would leave it.
ytest::LifeResult INLIFE(const std::function<void()> &body, bool mono = false,
                         UBYTE startRow = 0) {
  ytest::LifeOptions options;
  if (mono)
    options.env["YPC_VIDEO"] = "mono";
  // The life runs to its end inside this call, exit routines included, so lambdas handed in by
  // reference still see the caller's locals.
  ytest::LifeResult r = ytest::RunLife(
      [&] {
        // INT 10h with AH 2 takes the row in DH, the column in DL and the page in BH. The zeroed
        // registers leave page and column at 0, so a startRow of 7 gives DX 0x0700.
        Y_REGS regs{};
        regs.AX = 0x0200;
        regs.DX = static_cast<UWORD>(startRow << 8);
        PC_INT(0x10, &regs);
        Y_INST(&Y_SCREEN);
        body();
        return INT(0);
      },
      options);
  // A life that ends early with another code fails here, even if it never reached the expectations
  // in body.
  EXPECT_EQ(r.exitCode, 0);
  return r;
}

HANDLE OPENSCREEN() {
  HANDLE h = 0;
  EXPECT_EQ(Y_OPEN(&h, "SCR:", 0), 0);
  return h;
}

INT WRITE(HANDLE h, const std::string &text) {
  return Y_WRITE(h, text.data(), static_cast<INT>(text.size()));
}

// Parameters that are left out reach the device as 0. The array has six places, which SCR_SCROLL
// fills completely, and std::copy does not check for a longer list.
INT CONTROL(HANDLE h, INT sub, std::initializer_list<INT> parameters = {}) {
  INT p[6] = {};
  std::copy(parameters.begin(), parameters.end(), p);
  return Y_IOW(h, Y_IOCONTROL, Y_PTRARG(&sub), Y_PTRARG(p));
}

// The order is left, top, right, bottom, cursor x, cursor y, so tests that need one value use
// index 4 for x and 5 for y. Right and bottom are exclusive, and the cursor counts from the
// window's corner.
std::array<INT, 6> INFO(HANDLE h) {
  std::array<INT, 6> info{};
  EXPECT_EQ(Y_IOW(h, Y_IOINFO, Y_PTRARG(info.data())), 0);
  return info;
}
std::array<INT, 6> WINDOWAT(INT l, INT t, INT r, INT b, INT x, INT y) {
  return {l, t, r, b, x, y};
}

// INT 10h with AH 3 returns the row in DH. This is the position the BIOS keeps, whereas HWCURSOR
// reads the controller's registers.
UBYTE BIOSCURSORROW() {
  Y_REGS regs{};
  regs.AX = 0x0300;
  PC_INT(0x10, &regs);
  return static_cast<UBYTE>(regs.DX >> 8);
}

TEST(ScreenDevice, FirstHandleStartsOnTheDosCursorRow) {
  INLIFE(
      [] {
        EXPECT_EQ(Y_DYPOS, 7);
        HANDLE first = OPENSCREEN();
        EXPECT_EQ(INFO(first), WINDOWAT(0, 0, 80, 25, 0, 7));
        EXPECT_EQ(WRITE(first, "A"), 0);
        EXPECT_EQ(ROW(7), "A");
        EXPECT_EQ(HWCURSOR(), 7 * 80 + 1);

        // The starting row goes to the first handle only; a second one opened beside it begins at
        // the top.
        HANDLE second = OPENSCREEN();
        EXPECT_EQ(INFO(second), WINDOWAT(0, 0, 80, 25, 0, 0));
        WRITE(second, "B");
        EXPECT_EQ(ROW(0), "B");
        EXPECT_EQ(HWCURSOR(), 1); // the handle used last
      },
      false, 7);
}

TEST(ScreenDevice, OpenTouchesNoHardwareCursor) {
  INLIFE(
      [] {
        UWORD before = HWCURSOR();
        // Nothing may be written here, because a write does move the hardware cursor to the
        // handle's position.
        OPENSCREEN();
        EXPECT_EQ(HWCURSOR(), before);
      },
      false, 3);
}

TEST(ScreenDevice, CarriageReturnOverwritesTheLine) {
  INLIFE([] {
    HANDLE h = OPENSCREEN();
    WRITE(h, "\rRecord 12");
    WRITE(h, "\rRecord 12");
    EXPECT_EQ(ROW(0), "Record 12");
    // The new text is one character shorter, so it covers columns 0 to 7 and the old "2" in column
    // 8 stays.
    WRITE(h, "\rRecord 9");
    EXPECT_EQ(ROW(0), "Record 92");
  });
}

TEST(ScreenDevice, WritesOfNothingChangeNothing) {
  INLIFE([] {
    HANDLE h = OPENSCREEN();
    WRITE(h, "ab");
    std::string before = TEXTAT(0, 0, COLUMNS * ROWS);
    // The buffer holds real text, so a device that ignored the count would show "cd" on the
    // screen.
    EXPECT_EQ(Y_WRITE(h, "cd", 0), 0);
    EXPECT_EQ(Y_WRITE(h, "cd", -3), 0);
    EXPECT_EQ(TEXTAT(0, 0, COLUMNS * ROWS), before);
    EXPECT_EQ(INFO(h)[4], 2);
  });
}

TEST(ScreenDevice, StylesOnBothAdapters) {
  struct Case {
    INT style;
    UBYTE colour, mono;
  };
  // Bit 8 adds 0x80 to the attribute on both adapters. Bit 4 shows only in mono and only without
  // bit 2: style 4 gives 0x11 instead of 0x10, but style 6 gives 0x70 just as style 2 does.
  const Case cases[] = {
      {0x00, 0x0F, 0x10}, {0x01, 0x0A, 0x18}, {0x02, 0x70, 0x70},
      {0x03, 0x70, 0x78}, {0x04, 0x0F, 0x11}, {0x05, 0x0A, 0x19},
      {0x06, 0x70, 0x70}, {0x08, 0x8F, 0x90}, {0x0D, 0x8A, 0x99},
      {0x0F, 0xF0, 0xF8},
  };
  for (bool mono : {false, true}) {
    INLIFE(
        [&] {
          HANDLE h = OPENSCREEN();
          EXPECT_EQ(ATTRAT(0, 0), 0x07); // as the BIOS left the screen
          WRITE(h, "n");
          EXPECT_EQ(ATTRAT(0, 0), mono ? 0x10 : 0x0F);
          for (const Case &c : cases) {
            // A style applies to what is written afterwards, so each round returns to column 0 and
            // writes the same cell again.
            EXPECT_EQ(CONTROL(h, SCR_STYLE, {c.style}), 0);
            WRITE(h, "\rx");
            EXPECT_EQ(ATTRAT(0, 0), mono ? c.mono : c.colour)
                << "style " << c.style << (mono ? " mono" : " colour");
          }
        },
        mono);
  }
}

TEST(ScreenDevice, UnknownSubFunctionIsRefusedAndTouchesNothing) {
  INLIFE([] {
    HANDLE h = OPENSCREEN();
    for (INT sub : {INT(10), INT(-1), INT(0x7FFF)}) {
      // The odd start value shows whether a refused request stored anything in its status.
      INT status = 1234;
      INT p[6] = {};
      EXPECT_EQ(Y_IOA(h, Y_IOCONTROL, &status, Y_PTRARG(&sub), Y_PTRARG(p)),
                Y_EBADOP);
      EXPECT_EQ(status, 1234);
    }
    EXPECT_EQ(*Y_SEMINC(Y_IOSEM, 0), 0);
  });
}

TEST(ScreenDevice, OtherServices) {
  struct Case {
    INT service;
    INT result;
  };
  const Case cases[] = {{Y_IOREAD, Y_EBADOP},  {Y_IONOP, 0},
                        {Y_IOSEEK, Y_EBADOP},  {Y_IOSETEOF, Y_EBADOP},
                        {Y_IOFLUSH, Y_EBADOP}, {12, Y_EBADOP}};
  INLIFE([&] {
    HANDLE h = OPENSCREEN();
    // Buffer and count are valid storage of matching size, so a refusal can only be due to the
    // service itself.
    INT count = 4;
    TEXT buffer[4];
    for (const Case &c : cases)
      EXPECT_EQ(Y_IOW(h, c.service, Y_PTRARG(buffer), Y_PTRARG(&count)),
                c.result)
          << c.service;
  });
}

TEST(ScreenDevice, CursorVisibility) {
  INLIFE([] {
    HANDLE h = OPENSCREEN();
    WRITE(h, "abc");
    EXPECT_EQ(CONTROL(h, SCR_CURSOR, {0}), 0);
    // Hiding parks the cursor at 80 * 25 = 2000, the first location behind the visible cells.
    // Showing it again restores column 3, where "abc" ended.
    EXPECT_EQ(HWCURSOR(), 2000);
    EXPECT_EQ(CONTROL(h, SCR_CURSOR, {1}), 0);
    EXPECT_EQ(HWCURSOR(), 3);
  });
}

// The sub-functions with window-relative positions, in a window at (10, 5)
// to (40, 15).
TEST(ScreenDevice, ControlsInAWindow) {
  INLIFE([] {
    HANDLE h = OPENSCREEN();
    EXPECT_EQ(CONTROL(h, SCR_WINDOW, {10, 5, 40, 15}), 0);
    EXPECT_EQ(INFO(h), WINDOWAT(10, 5, 40, 15, 0, 0));
    EXPECT_EQ(HWCURSOR(), 5 * 80 + 10);

    EXPECT_EQ(CONTROL(h, SCR_SETCUR, {2, 3}), 0);
    EXPECT_EQ(INFO(h), WINDOWAT(10, 5, 40, 15, 2, 3));
    // This move is relative: (2, 3) plus (3, -1) gives (5, 2). With the window's corner at (10, 5)
    // that is column 15 of screen row 7.
    EXPECT_EQ(CONTROL(h, SCR_MOVECUR, {3, -1}), 0);
    EXPECT_EQ(INFO(h), WINDOWAT(10, 5, 40, 15, 5, 2));
    EXPECT_EQ(HWCURSOR(), 7 * 80 + 15);

    EXPECT_EQ(CONTROL(h, SCR_SETCUR, {0, 0}), 0);
    WRITE(h, "abcd\r\nefgh");
    // The rectangle excludes its right and bottom edges, so columns 1 and 2 of rows 0 and 1 are
    // blanked.
    EXPECT_EQ(CONTROL(h, SCR_CLEAR, {1, 0, 3, 2}), 0);
    EXPECT_EQ(TEXTAT(10, 5, 4), "a  d");
    EXPECT_EQ(TEXTAT(10, 6, 4), "e  h");
    // The four cells by two rows move one to the left and one down. Of "a  d" the "a" falls out at
    // the left and "d" lands in column 2 of the second row; the old second row is lost and the
    // first becomes blank.
    EXPECT_EQ(CONTROL(h, SCR_SCROLL, {0, 0, 4, 2, -1, 1}), 0);
    EXPECT_EQ(TEXTAT(10, 5, 4), "    ");
    EXPECT_EQ(TEXTAT(10, 6, 4), "  d ");
    EXPECT_EQ(INFO(h)[4], 4); // scrolling leaves the cursor alone

    EXPECT_EQ(CONTROL(h, SCR_NEWLINE), 0);
    EXPECT_EQ(INFO(h), WINDOWAT(10, 5, 40, 15, 0, 2));
  });
}

TEST(ScreenDevice, ScrollingAndWrappingRules) {
  INLIFE([] {
    HANDLE h = OPENSCREEN();
    CONTROL(h, SCR_WINDOW, {0, 0, 10, 2});
    EXPECT_EQ(CONTROL(h, SCR_WRAPPING, {1}), 0);
    WRITE(h, "0123456789AB");
    EXPECT_EQ(TEXTAT(0, 0, 10), "0123456789");
    EXPECT_EQ(TEXTAT(0, 1, 2), "AB");
    // The two switches have opposite senses: 1 turns wrapping on but scrolling off. Line feeds
    // from the bottom row therefore leave "01" at the top until 0 allows scrolling again, when a
    // single one lifts "AB" to row 0.
    EXPECT_EQ(CONTROL(h, SCR_SCROLLING, {1}), 0);
    WRITE(h, "\n\n");
    EXPECT_EQ(TEXTAT(0, 0, 2), "01");
    EXPECT_EQ(CONTROL(h, SCR_SCROLLING, {0}), 0);
    WRITE(h, "\n");
    EXPECT_EQ(TEXTAT(0, 0, 2), "AB");
    EXPECT_EQ(CONTROL(h, SCR_WRAPPING, {0}), 0);
    WRITE(h, "\r0123456789XY");
    EXPECT_EQ(TEXTAT(0, 1, 10), "0123456789");
    EXPECT_EQ(INFO(h)[5], 1); // no new line: the rest was dropped
  });
}

TEST(ScreenDevice, SeveralHandlesKeepTheirOwnState) {
  INLIFE([] {
    HANDLE a = OPENSCREEN(), b = OPENSCREEN();
    CONTROL(a, SCR_WINDOW, {0, 10, 80, 12});
    CONTROL(b, SCR_WINDOW, {0, 20, 80, 22});
    CONTROL(b, SCR_STYLE, {2});
    WRITE(a, "alpha");
    WRITE(b, "beta");
    // Handle b has written in between, yet this goes on at column 5 of row 10, and the hardware
    // cursor comes back to a at 10 * 80 + 6.
    WRITE(a, "!");
    EXPECT_EQ(ROW(10), "alpha!");
    EXPECT_EQ(ROW(20), "beta");
    EXPECT_EQ(ATTRAT(0, 10), 0x0F);
    EXPECT_EQ(ATTRAT(0, 20), 0x70);
    EXPECT_EQ(HWCURSOR(), 10 * 80 + 6);
    EXPECT_EQ(Y_CLOSE(b), 0);
    WRITE(a, "?");
    EXPECT_EQ(ROW(10), "alpha!?");
  });
}

TEST(ScreenDevice, ClosingTheFirstHandleCarriesItsRowOver) {
  // The record must be static, since it is used at exit, after body has returned.
  static Y_EXITREC AFTERDEVICES;
  INLIFE(
      [] {
        HANDLE first = OPENSCREEN();
        HANDLE other = OPENSCREEN();
        // Four new lines from starting row 8 lead to row 12, which the close stores in Y_DYPOS.
        WRITE(first, "\r\n\r\n\r\n\r\nrow 12");
        EXPECT_EQ(Y_CLOSE(first), 0);
        EXPECT_EQ(Y_DYPOS, 12);
        WRITE(other, "\r\n\r\n\r\n"); // not the first: Y_DYPOS stays
        EXPECT_EQ(Y_CLOSE(other), 0);
        EXPECT_EQ(Y_DYPOS, 12);
        // With the first handle closed, the next open takes the starting row again, now 12.
        HANDLE next = OPENSCREEN();
        EXPECT_EQ(INFO(next)[5], 12);
        EXPECT_EQ(Y_CLOSE(next), 0);
        // The expectations hold only when this routine runs after the screen device has set the
        // cursor at exit.
        Y_ONEXIT(&AFTERDEVICES, [] {
          EXPECT_EQ(BIOSCURSORROW(), 12);
          EXPECT_EQ(HWCURSOR(), 12 * 80);
        });
      },
      false, 8);
}

TEST(ScreenDevice, ExitTakesTheRowOfAHandleLeftOpen) {
  static Y_EXITREC AFTERDEVICES;
  INLIFE(
      [] {
        HANDLE h = OPENSCREEN();
        // The handle starts on row 2 and moves to 3. It is not closed, so the exit itself has to
        // pick up the row.
        WRITE(h, "\r\nlast");
        Y_ONEXIT(&AFTERDEVICES, [] {
          EXPECT_EQ(Y_DYPOS, 3);
          EXPECT_EQ(BIOSCURSORROW(), 3);
        });
      },
      false, 2);
}

TEST(ScreenDevice, OpenWithoutHeapLeavesTheHandle) {
  INLIFE([] {
    // Large blocks use up most of the heap and the 4-byte ones the gaps that remain. Nothing is
    // freed, so the open finds no room for its own data.
    while (Y_ALLOC(64)) {
    }
    while (Y_ALLOC(4)) {
    }
    HANDLE h = 77;
    EXPECT_EQ(Y_OPEN(&h, "SCR:", 0), Y_ENOMEM);
    EXPECT_EQ(h, 77);
  });
}

} // namespace
