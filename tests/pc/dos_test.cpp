// The process functions of DOS, seen by a program: the version (30h) and
// resizing the program's memory block (4Ah).
#include "doscall.h"

#include <gtest/gtest.h>

using namespace doscall;

namespace {

struct Out {
  UWORD ERROR;
  UWORD AX, BX, CX;
};

Out Call(UWORD ax, UWORD bx = 0, UWORD es = 0) {
  Y_REGS r{};
  r.AX = ax;
  r.BX = bx;
  r.CX = 0xEEEE;
  r.ES = es;
  UWORD error = CALL(r);
  return {error, UWORD(r.AX), UWORD(r.BX), UWORD(r.CX)};
}

// AL = major, AH = minor; BH = FFh, Microsoft's OEM number, unless AL = 01h
// asks for the version flag; BL:CX = serial number 0.
TEST(GetVersion, AnswersAsMsDos) {
  struct Case {
    const char *VERSION; // reported, or null: the default
    UWORD AX;
    UWORD OUTAX, OUTBX;
  } cases[] = {
      {nullptr, 0x3000, 0x0005, 0xFF00},
      {nullptr, 0x3001, 0x0005, 0x0000},
      {"3.30", 0x3000, 0x1E03, 0xFF00},
      {"2.11", 0x30FF, 0x0B02, 0xFF00},
  };
  ytest::InLife([&] {
    for (const Case &c : cases) {
      if (c.VERSION)
        BECOMEDOS(c.VERSION);
      Out out = Call(c.AX, 0x1234);
      EXPECT_EQ(out.ERROR, 0);
      EXPECT_EQ(out.AX, c.OUTAX) << c.AX;
      EXPECT_EQ(out.BX, c.OUTBX) << c.AX;
      EXPECT_EQ(out.CX, 0) << c.AX;
    }
  });
}

// AX = the block's segment on success; BX = the most there is when the block
// cannot grow so far.
TEST(ResizeMemory, AnswersAsMsDos) {
  constexpr UWORD MOST = (PC_DATASEG - PC_PSPSEG) + 0x10000 / 16;
  struct Case {
    UWORD ES, BX;
    UWORD ERROR;
    UWORD AX, OUTBX;
  } cases[] = {
      {PC_PSPSEG, 0x0100, 0, PC_PSPSEG, 0x0100},
      {PC_PSPSEG, MOST, 0, PC_PSPSEG, MOST},
      {PC_PSPSEG, MOST + 1, 8, 8, MOST},
      {0x2000, 0x0100, 9, 9, 0x0100},
  };
  ytest::InLife([&] {
    for (const Case &c : cases) {
      Out out = Call(0x4A00, c.BX, c.ES);
      EXPECT_EQ(out.ERROR, c.ERROR) << c.ES << " " << c.BX;
      EXPECT_EQ(out.AX, c.AX) << c.ES << " " << c.BX;
      EXPECT_EQ(out.BX, c.OUTBX) << c.ES << " " << c.BX;
    }
  });
}

} // namespace
