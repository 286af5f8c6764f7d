// Program lives from the loader to the exit: memory layout, limits, the
// DOS version check, exit codes, exit routines and panics.
#include "life.h"

#include "mem/y_mem.h"
#include "msdos/y_msdos.h"
#include "pc.h"
#include "text/y_text.h"

#include <gtest/gtest.h>

namespace {

using ytest::LifeOptions;
using ytest::RunLife;

// Start-up prints this same line for too little memory and for a DOS that is too old.
const std::string NOMEMORY = "\r\nINSUFFICIENT MEMORY\r\n";

LifeOptions WITH(std::map<std::string, std::string> env) {
  LifeOptions o;
  o.env = std::move(env);
  return o;
}

TEST(StartUp, LaysOutTheFullDataSegment) {
  auto life = RunLife([] {
    EXPECT_EQ(Y_TOP, 0xFFF0);
    // The stack takes the top 0x1000 bytes below Y_TOP, so its base is 0xEFF0.
    EXPECT_EQ(STACKFRAMEBASE, 0xFFF0 - 0x1000);
    EXPECT_EQ(STACKFRMPTR, STACKFRAMEBASE);
    EXPECT_EQ(Y_NPTRCHK(), 0x5555);
    // The guard word sits at 0xEFEE, directly under the stack and directly above the heap.
    EXPECT_EQ(Y_PEEKW(STACKFRAMEBASE - 2), 0xA5A5); // the guard word
    EXPECT_EQ(Y_PEEKW(STACKFRAMEBASE), 0x5555);     // the stack fill
    EXPECT_EQ(Y_PEEKW(0xFFF0 - 2), 0x5555);
    UBYTE *base = nullptr;
    // The heap runs from the end of the statics at 0x18F0 up to the guard word: 0xEFEE - 0x18F0 =
    // 0xD6FE bytes.
    EXPECT_EQ(Y_ALLSPACE(reinterpret_cast<void **>(&base)),
              STACKFRAMEBASE - 2 - 0x18F0);
    EXPECT_EQ(Y_OFF(base), 0x18F0);
    return INT{0};
  });
  EXPECT_EQ(life.exitCode, 0);
}

struct MemoryCase {
  unsigned long bytes;
  bool starts;
};

class MemoryLimit : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryLimit, StartsOnlyWithRoomForStaticsStackAndHeap) {
  auto [bytes, starts] = GetParam();
  // The code 7 can only come from this body, which tells a program that ran from one refused at
  // start-up with code 1.
  auto life = RunLife([] { return INT{7}; },
                      WITH({{"YPC_MEMORY", std::to_string(bytes)}}));
  if (starts) {
    EXPECT_EQ(life.exitCode, 7);
    EXPECT_EQ(life.out, "");
  } else {
    EXPECT_EQ(life.exitCode, 1);
    EXPECT_EQ(life.out, NOMEMORY);
  }
}

// The least that starts is 0x18F0 bytes of statics and 4096 each for stack and heap, 14576 in all.
// One paragraph of 16 bytes less is refused, and more than a full segment does no harm.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MemoryLimit,
    ::testing::Values(MemoryCase{0x18F0 + 4096 + 4096, true},
                      MemoryCase{0x18F0 + 4096 + 4096 - 16, false},
                      MemoryCase{0x18F0 + 4096, false}, MemoryCase{0, false},
                      MemoryCase{1 << 20, true}));

struct VersionCase {
  const char *version;
  bool starts;
};

class DosVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DosVersion, NeedsDos320OrLater) {
  auto [version, starts] = GetParam();
  auto life = RunLife(
      [] {
        // The minor version is in the high byte: 3.20 is 0x1403, as 20 is 0x14, and 5.0 is 0x0005.
        // Another value ends the life with 9.
        bool known = Y_DOS == 0x1403 || Y_DOS == 0x1E03 || Y_DOS == 0x0005;
        return static_cast<INT>(known ? 0 : 9);
      },
      WITH({{"YPC_DOS", version}}));
  if (starts) {
    EXPECT_EQ(life.exitCode, 0) << "Y_DOS holds the major in its low byte";
  } else {
    EXPECT_EQ(life.exitCode, 1);
    EXPECT_EQ(life.out, NOMEMORY);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, DosVersion,
                         ::testing::Values(VersionCase{"2.11", false},
                                           VersionCase{"3.10", false},
                                           VersionCase{"3.20", true},
                                           VersionCase{"3.30", true},
                                           VersionCase{"5.0", true}));

TEST(Exit, UsesTheLowEightBitsOfTheCode) {
  EXPECT_EQ(RunLife([] { return INT{3}; }).exitCode, 3);
  EXPECT_EQ(RunLife([] { return INT{256}; }).exitCode, 0);
  // The return type is spelled out because the body returns no value from which INT could be
  // deduced.
  EXPECT_EQ(RunLife([]() -> INT { Y_EXIT(258); }).exitCode, 2);
}

// The records stand outside the lambdas because Y_ONEXIT gets their addresses and the routines run
// after the program's body has returned.
Y_EXITREC FIRST, SECOND, THIRD;

void SAY(const TEXT *what) { Y_PRINTF("%s", what); }

TEST(Exit, RunsExitRoutinesInRegistrationOrder) {
  auto life = RunLife([] {
    Y_ONEXIT(&FIRST, [] { SAY("A"); });
    Y_ONEXIT(&SECOND, [] { SAY("B"); });
    return INT{0};
  });
  EXPECT_EQ(life.out, "A\r\nB\r\n");
}

// The panic line has no line end of its own, so the first routine's A follows the number 10
// directly.
TEST(Exit, RunsExitRoutinesAfterThePanicLine) {
  auto life = RunLife([]() -> INT {
    Y_ONEXIT(&FIRST, [] { SAY("A"); });
    Y_ONEXIT(&SECOND, [] { SAY("B"); });
    Y_PANIC(0x8410);
  });
  EXPECT_EQ(life.exitCode, 1);
  EXPECT_EQ(life.out, "\r\nYLIB UNRECOVERABLE ERROR 21 10A\r\nB\r\n");
}

// The panic comes in the middle of the chain: A is not printed a second time, while THIRD, which
// had not run yet, still gets its turn after the panic line.
TEST(Exit, APanicInsideAnExitRoutineDoesNotRunTheChainAgain) {
  auto life = RunLife([] {
    Y_ONEXIT(&FIRST, [] { SAY("A"); });
    Y_ONEXIT(&SECOND, [] { Y_PANIC(0x8006); });
    Y_ONEXIT(&THIRD, [] { SAY("C"); });
    return INT{0};
  });
  EXPECT_EQ(life.exitCode, 1);
  EXPECT_EQ(life.out, "A\r\n\r\nYLIB UNRECOVERABLE ERROR 20 6C\r\n");
}

TEST(Exit, AbortWritesTheMessageUpToTheDollar) {
  auto life = RunLife([]() -> INT { Y_ABORT("gone$ not this", 4); });
  EXPECT_EQ(life.exitCode, 4);
  EXPECT_EQ(life.out, "gone");
}

struct PanicCase {
  UINT code;
  const char *shown;
};

class PanicLine : public ::testing::TestWithParam<PanicCase> {};

TEST_P(PanicLine, ShowsCategoryAndNumberInHex) {
  // Being static, the variable can be used by the lambda without a capture. It is assigned
  // separately because an initialiser would run for the first parameter only.
  static UINT code;
  code = GetParam().code;
  auto life = RunLife([]() -> INT { Y_PANIC(code); });
  EXPECT_EQ(life.exitCode, 1);
  EXPECT_EQ(life.out,
            std::string("\r\nYLIB UNRECOVERABLE ERROR ") + GetParam().shown);
}

// The category is the code shifted right by ten bits and the number is the low ten bits: 0x8410
// gives 21 and 10, 0xFFFF gives 3F and 3FF.
INSTANTIATE_TEST_SUITE_P(Codes, PanicLine,
                         ::testing::Values(PanicCase{0x8001, "20 1"},
                                           PanicCase{0x8410, "21 10"},
                                           PanicCase{0, "0 0"},
                                           PanicCase{0xFFFF, "3F 3FF"}));

TEST(InterruptState, RestoreGivesBackWhatDisableSaved) {
  auto life = RunLife([] {
    UWORD outer, inner;
    Y_DISABL(&outer);
    EXPECT_FALSE(PC_PUSHF() & PC_IF);
    // Interrupts are already off here, so inner records the disabled state and restoring it must
    // leave them off. Only outer holds the enabled state.
    Y_DISABL(&inner);
    Y_RESTOR(inner);
    EXPECT_FALSE(PC_PUSHF() & PC_IF) << "nested restore re-enabled";
    Y_RESTOR(outer);
    EXPECT_TRUE(PC_PUSHF() & PC_IF);
    return INT{0};
  });
  EXPECT_EQ(life.exitCode, 0);
}

} // namespace
