// The gateway to DOS and the BIOS: the register blocks of Y_INT86 and
// Y_INT86S, Y_INTMS's mapping of DOS and critical errors, and CRITERR.
#include "life.h"

#include "io/y_io.h"
#include "machine/machine.h"
#include "mem/y_mem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ytest::ExpectPanic;
using ytest::InLife;

// ---- Register blocks ---------------------------------------------------

constexpr UBYTE TESTVECTOR = 0x60;
Y_REGS SEEN;

void ANSWER(PC_FRAME *frame) {
  SEEN = frame->REGS;
  frame->REGS = {0xA1, 0xB1, 0xC1, 0xD1, 0x51, 0xD2, 0xE5, 0xD5};
  frame->FLAGS |= PC_CF;
}

const Y_REGS ASKED = {0x1234, 0x2345, 0x3456, 0x4567,
                      0x5678, 0x6789, 0x0E5,  0x0D5};
constexpr Y_ARG UNTOUCHED = 0xEEEE;

TEST(Int86, PassesTheGeneralRegistersAndKeepsTheSegments) {
  InLife([] {
    PC_SETVECT(TESTVECTOR, ANSWER);
    Y_REGS out{};
    out.ES = out.DS = UNTOUCHED;
    EXPECT_EQ(Y_INT86(TESTVECTOR, &ASKED, &out) & PC_CF, PC_CF);
    Y_REGS in = ASKED;
    in.ES = in.DS = PC_DS();
    EXPECT_EQ(std::memcmp(&SEEN, &in, sizeof in), 0);
    Y_REGS answered = {0xA1, 0xB1, 0xC1,      0xD1,
                       0x51, 0xD2, UNTOUCHED, UNTOUCHED};
    EXPECT_EQ(std::memcmp(&out, &answered, sizeof out), 0);

    Y_REGS same = ASKED; // one block for both
    Y_INT86(TESTVECTOR, &same, &same);
    EXPECT_EQ(std::memcmp(&SEEN, &in, sizeof in), 0);
    EXPECT_EQ(same.AX, 0xA1u);
    EXPECT_EQ(same.DI, 0xD2u);
    EXPECT_EQ(same.ES, ASKED.ES);
    EXPECT_EQ(same.DS, ASKED.DS);
  });
}

TEST(Int86, TheSegmentFormAlsoPassesEsAndDs) {
  InLife([] {
    PC_SETVECT(TESTVECTOR, ANSWER);
    Y_REGS out{};
    Y_INT86S(TESTVECTOR, &ASKED, &out);
    EXPECT_EQ(std::memcmp(&SEEN, &ASKED, sizeof ASKED), 0);
    Y_REGS answered = {0xA1, 0xB1, 0xC1, 0xD1, 0x51, 0xD2, 0xE5, 0xD5};
    EXPECT_EQ(std::memcmp(&out, &answered, sizeof out), 0);
  });
}

// ---- A DOS that fails as told --------------------------------------------

struct FAKEDOS {
  UWORD ERROR = 0;       // the DOS error to fail with, 0 for success
  bool CRITICAL = false; // meet a critical error first
  UWORD CRITAX = 0;      // flag bits and drive for INT 24h
  UWORD CRITCODE = 0;    // the critical-error code
  UBYTE ANSWERED = 0xFF; // what the INT 24h handler answered
};
FAKEDOS DOS;

constexpr UBYTE FAKEDFUNCTION = 0x3F;
PC_ISR REALDOS;

// As DOS does for function 3Fh: a critical error calls INT 24h; fail ends
// the call with error 83, ignore lets it return as if it had succeeded.
// Every other function (the exit, above all) goes to the real DOS.
void FAKEINT21(PC_FRAME *frame) {
  if (static_cast<UBYTE>(frame->REGS.AX >> 8) != FAKEDFUNCTION) {
    REALDOS(frame);
    return;
  }
  UWORD error = DOS.ERROR;
  if (DOS.CRITICAL) {
    Y_REGS r{};
    r.AX = DOS.CRITAX;
    r.DI = 0xAB00 | DOS.CRITCODE;
    PC_INT(0x24, &r);
    DOS.ANSWERED = static_cast<UBYTE>(r.AX);
    error = DOS.ANSWERED == 3 ? 83 : 0;
  }
  if (error) {
    frame->REGS.AX = error;
    frame->FLAGS |= PC_CF;
  } else {
    frame->FLAGS &= ~PC_CF;
  }
}

void FAKEDOSINSTALL(FAKEDOS dos) {
  DOS = dos;
  REALDOS = PC_GETVECT(0x21);
  PC_SETVECT(0x21, FAKEINT21);
  PC_SETVECT(0x24, CRITERR);
}

INT CALL() {
  Y_REGS r{};
  r.AX = FAKEDFUNCTION << 8;
  return Y_INTMS(&r, &r);
}

struct DOSCASE {
  UWORD error;
  INT result;
};

class DosErrors : public ::testing::TestWithParam<DOSCASE> {};

TEST_P(DosErrors, BecomeLibraryErrorsAndStayInOserr) {
  DOSCASE c = GetParam();
  InLife([c] {
    FAKEDOSINSTALL({.ERROR = c.error});
    EXPECT_EQ(CALL(), c.result);
    EXPECT_EQ(Y_OSERR, c.error);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosErrors,
    ::testing::Values(DOSCASE{2, Y_ENOFILE}, DOSCASE{3, Y_ENODIR},
                      DOSCASE{4, Y_ENOMEM}, DOSCASE{5, Y_EACCESS},
                      DOSCASE{8, Y_ENOMEM}, DOSCASE{15, Y_ENODEV},
                      DOSCASE{18, Y_ENOFILE}, DOSCASE{19, Y_EPROTECTED},
                      DOSCASE{21, Y_ENOTREADY}, DOSCASE{26, Y_EDISKCORRUPT},
                      DOSCASE{29, Y_EWRITE}, DOSCASE{30, Y_EREAD},
                      DOSCASE{31, Y_ELOCKED}, DOSCASE{80, Y_EEXISTS},
                      DOSCASE{1, Y_EOS}, DOSCASE{32, Y_EOS},
                      DOSCASE{0xFFFF, Y_EOS}));

TEST(Intms, ASuccessClearsOserr) {
  InLife([] {
    FAKEDOSINSTALL({.ERROR = 32});
    CALL();
    DOS.ERROR = 0;
    EXPECT_EQ(CALL(), 0);
    EXPECT_EQ(Y_OSERR, 0);
  });
}

TEST(Intms, ReachesTheRealDos) {
  InLife([] {
    Y_REGS r{};
    r.AX = 0x3000;
    EXPECT_EQ(Y_INTMS(&r, &r), 0);
    EXPECT_EQ(static_cast<UWORD>(r.AX), Y_DOS);
    r.AX = 0xFF00; // no such function
    EXPECT_EQ(Y_INTMS(&r, &r), Y_EOS);
    EXPECT_EQ(Y_OSERR, 1);
  });
}

TEST(Intms, AnInvalidHandleEndsTheProcess) {
  ExpectPanic("20 20", [] {
    FAKEDOSINSTALL({.ERROR = 6});
    CALL();
  });
}

struct CRITCASE {
  UWORD code;
  INT result;
};

const CRITCASE CRITICALS[] = {
    {0, Y_EACCESS}, {1, Y_EDISKCORRUPT}, {2, Y_ENODEV},  {3, Y_EBADOP},
    {4, Y_EOS},     {9, Y_EOS},          {10, Y_EWRITE}, {11, Y_EREAD},
    {12, Y_EOS},    {0x1F, Y_EOS},
};

// DOS 3 and later: the handler answers fail and DOS reports error 83. DOS 2
// knows no fail: the handler answers ignore and the call seems to succeed.
struct VERSIONCASE {
  UWORD dos;
  UBYTE answer;
};

class CriticalErrors : public ::testing::TestWithParam<VERSIONCASE> {};

TEST_P(CriticalErrors, MapByTheirCodeAndKeepItAlone) {
  VERSIONCASE v = GetParam();
  for (const CRITCASE &c : CRITICALS) {
    SCOPED_TRACE(c.code);
    InLife([v, c] {
      Y_DOS = v.dos;
      FAKEDOSINSTALL({.CRITICAL = true, .CRITAX = 0x1A02, .CRITCODE = c.code});
      EXPECT_EQ(CALL(), c.result);
      EXPECT_EQ(DOS.ANSWERED, v.answer);
      EXPECT_EQ(Y_OSERR, c.code);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, CriticalErrors,
                         ::testing::Values(VERSIONCASE{0x1E03, 3},
                                           VERSIONCASE{0x0005, 3},
                                           VERSIONCASE{0x1402, 0}));

TEST(Intms, ErrorEightyThreeWithoutACriticalErrorIsAWriteProtection) {
  InLife([] {
    FAKEDOSINSTALL({.ERROR = 83});
    EXPECT_EQ(CALL(), Y_EACCESS);
    EXPECT_EQ(Y_OSERR, 0);
  });
}

TEST(Intms, OnDos2ACleanCallSucceeds) {
  InLife([] {
    Y_DOS = 0x0002;
    FAKEDOSINSTALL({});
    EXPECT_EQ(CALL(), 0);
    EXPECT_EQ(Y_OSERR, 0);
  });
}

TEST(Criterr, KeepsTheCodeWithTheIncomingAxAndAnswersByVersion) {
  InLife([] {
    Y_REGS regs{};
    PC_FRAME frame{regs, 0};
    frame.REGS.AX = 0x1A02;
    frame.REGS.DI = 0xFF0B;
    CRITERR(&frame);
    EXPECT_EQ(Y_OSERR, 0x1A02000B);
    EXPECT_EQ(static_cast<UWORD>(frame.REGS.AX), 0x1A03);

    Y_DOS = 0x0002;
    frame.REGS.AX = 0x3802;
    CRITERR(&frame);
    EXPECT_EQ(Y_OSERR, 0x3802000B);
    EXPECT_EQ(static_cast<UWORD>(frame.REGS.AX), 0x3800);
  });
}

} // namespace
