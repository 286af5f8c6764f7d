// The file functions as DOS 2 has them: no function 5Bh, and function 3Dh
// reads the access code alone. The library does not start on DOS 2, so the
// machine is built here without a program.
#include "dos/dos.h"
#include "life.h"
#include "machine/machine.h"
#include "start/start.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class Dos2 : public ::testing::Test {
protected:
  void SetUp() override {
    ytest::WriteFile(C / "data.txt", "data");
    ::setenv("YPC_DRIVES", ("C=" + C.path()).c_str(), 1);
    std::string error;
    ASSERT_TRUE(PC_LOADSETTINGS(error)) << error;
    PC_SETDOSVERSION(2, 10);
    PC_RESETCPU();
    DOS_INSTALL();
  }
  void TearDown() override { ::unsetenv("YPC_DRIVES"); }

  // 0 or the DOS error; AX as DOS left it in `ax`.
  static UWORD Call(UWORD function, Y_ARG al, const char *path, UWORD &ax) {
    Y_REGS r{};
    r.AX = (function << 8) | al;
    r.DX = Y_PTRARG(path);
    UWORD flags = PC_INT(0x21, &r);
    ax = static_cast<UWORD>(r.AX);
    return (flags & PC_CF) ? ax : 0;
  }
  static void Close(UWORD handle) {
    Y_REGS r{};
    r.AX = 0x3E00;
    r.BX = handle;
    EXPECT_EQ(PC_INT(0x21, &r) & PC_CF, 0);
  }

  ytest::TempDir C;
};

TEST_F(Dos2, HasNoCreateNewFunction) {
  UWORD ax = 0;
  EXPECT_EQ(Call(0x5B, 0, "new.txt", ax), 1);
  EXPECT_EQ(Call(0x3D, 0, "new.txt", ax), 2);
}

TEST_F(Dos2, OpenReadsTheAccessCodeAlone) {
  UWORD ax = 0;
  for (UBYTE al : {0x02, 0x42, 0x72, 0x0A}) {
    ASSERT_EQ(Call(0x3D, al, "data.txt", ax), 0) << int(al);
    Close(ax);
  }
  EXPECT_EQ(Call(0x3D, 0x03, "data.txt", ax), 12);
}

} // namespace
