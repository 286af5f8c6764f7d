// Host errors as DOS reports them: every row of the mapping, met through
// injected faults, and the critical errors put to the INT 24h handler on
// DOS 2 and on DOS 3 and later, with the library's own handler too.
#include "doscall.h"

#include "io/y_io.h"
#include "mem/y_mem.h"
#include "msdos/y_msdos.h"

#include <gtest/gtest.h>

using namespace doscall;

namespace {

// A test INT 24h routine: records how DOS called it and answers ANSWER.
struct Seen {
  unsigned CALLS;
  UWORD AX;
  UWORD DI;
};
// Static, because the handler is a plain function that DOS calls without any context.
Seen SEEN;
UBYTE ANSWER;

void RECORDER(PC_FRAME *f) {
  ++SEEN.CALLS;
  SEEN.AX = static_cast<UWORD>(f->REGS.AX);
  SEEN.DI = static_cast<UWORD>(f->REGS.DI);
  // Only AL carries the answer; AH keeps what DOS passed.
  PC_SETLO(f->REGS.AX, ANSWER);
}

void INSTALLHANDLER(PC_ISR isr) {
  // Function 25h sets an interrupt vector: AL is the interrupt number and DX the routine's
  // address.
  INT21(0x25, 0x24, 0, 0, reinterpret_cast<Y_ARG>(isr));
}
void ANSWERWITH(UBYTE answer) {
  ANSWER = answer;
  // Clears the record, so CALLS counts from this point on.
  SEEN = {};
  INSTALLHANDLER(RECORDER);
}

class CriticalErrors : public ::testing::Test {
protected:
  ytest::TempDir DIR;
  std::string PATH = DIR / "F";
  void SetUp() override { ytest::WriteFile(PATH, "contents"); }
};

struct Row {
  int ERROR;
  bool WRITING;
  UWORD CODE;
};
// The same host error can depend on the direction: EIO is 30 when reading and 29 when writing.
const Row ROWS[] = {
    {ENOENT, false, 2},       {ENOTDIR, false, 3},   {ENAMETOOLONG, false, 3},
    {ELOOP, false, 3},        {EMFILE, false, 4},    {ENFILE, false, 4},
    {EACCES, false, 5},       {EPERM, false, 5},     {EISDIR, false, 5},
    {EBUSY, false, 5},        {ENOTEMPTY, false, 5}, {EOVERFLOW, false, 5},
    {EBADF, false, 6},        {ENOMEM, false, 8},    {EINVAL, false, 13},
    {EXDEV, false, 17},       {EROFS, true, 19},     {ENOMEDIUM, false, 21},
    {ENXIO, false, 21},       {ENODEV, false, 21},   {ETIMEDOUT, false, 21},
    {EMEDIUMTYPE, false, 26}, {EIO, false, 30},      {EIO, true, 29},
    {EPIPE, true, 29},        {ETXTBSY, false, 32},  {EDEADLK, false, 33},
    {ENOLCK, false, 33},      {ENOSPC, false, 39},   {EDQUOT, false, 39},
    {EFBIG, false, 39},       {EEXIST, false, 80},   {ENOSYS, false, 1},
    {EOPNOTSUPP, false, 1},   {EAGAIN, false, 31}, // any other
};

TEST_F(CriticalErrors, EveryHostErrorMapsToItsDosCode) {
  LIVE([&] {
    ANSWERWITH(CRIT_FAIL);
    UWORD h = OPENHOST(PATH);
    for (const Row &row : ROWS) {
      SEEN = {};
      // The fault strikes one operation only, so each row injects its own.
      PC_INJECT({row.WRITING ? PC_OP::WRITE : PC_OP::READ, row.ERROR});
      char byte;
      Reply r = row.WRITING ? WRITE(h, "x") : READ(h, &byte, 1);
      EXPECT_FALSE(r.OK) << row.ERROR;
      // Codes 19 to 31 go to the INT 24h handler, and its answer of fail turns them into
      // DOS_EFAIL24. The others reach the caller unchanged without a handler call.
      bool critical = row.CODE >= 19 && row.CODE <= 31;
      EXPECT_EQ(r.AX, critical ? DOS_EFAIL24 : row.CODE) << row.ERROR;
      EXPECT_EQ(SEEN.CALLS, critical ? 1u : 0u) << row.ERROR;
      if (critical) {
        // The handler counts from 0 where the DOS codes start at 19, so a read fault, 30, arrives
        // as 11.
        EXPECT_EQ(SEEN.DI, row.CODE - 19) << row.ERROR;
      }
    }
  });
  EXPECT_EQ(ytest::ReadFile(PATH), "contents");
}

// AH: bit 0 write, bits 1-2 the area (3 data, 2 directory), bits 3-5 the
// answers allowed (fail, retry, ignore) on DOS 3 and later, bit 7 a device.
TEST_F(CriticalErrors, HandlerGetsTheRegistersDosGivesIt) {
  // For example 3Eh is 0011 1110 in binary: reading, data area, all three answers allowed. 1Ch has
  // area 2 and no ignore, and BFh adds the write and device bits. DOS 2 leaves the answer bits
  // clear, which turns 3Eh into 06h. In the file cases AL is 2, drive C.
  struct Case {
    const char *VERSION;
    const char *DOES;
    UWORD AX;
    UWORD DI;
  } cases[] = {
      {"5.0", "read", 0x3E02, 11},  {"5.0", "write", 0x3F02, 10},
      {"5.0", "size", 0x1C02, 11},  {"5.0", "console", 0xBF02, 10},
      {"2.11", "read", 0x0602, 11}, {"2.11", "write", 0x0702, 10},
      {"2.11", "size", 0x0402, 11},
  };
  for (const Case &c : cases)
    LIVE([&] {
      BECOMEDOS(c.VERSION);
      // The fault is gone at the retry, so the operation then succeeds and the handler is called
      // exactly once.
      ANSWERWITH(CRIT_RETRY);
      UWORD file = OPENHOST(PATH);
      std::string does = c.DOES;
      char byte;
      if (does == "read") {
        PC_INJECT({PC_OP::READ, EIO});
        READ(file, &byte, 1);
      } else if (does == "write") {
        PC_INJECT({PC_OP::WRITE, EIO});
        WRITE(file, "x");
      } else if (does == "size") {
        // Seeking from the end needs the file's size, so the fault strikes the size query and not
        // the data.
        PC_INJECT({PC_OP::STAT, EIO});
        SEEK(file, 2, 0);
      } else {
        PC_INJECT({PC_OP::WRITE, EIO});
        WRITE(OPENDEVICE(DOS_DEVICE::CON), "x");
      }
      EXPECT_EQ(SEEN.CALLS, 1u) << c.VERSION << " " << c.DOES;
      EXPECT_EQ(SEEN.AX, c.AX) << c.VERSION << " " << c.DOES;
      EXPECT_EQ(SEEN.DI, c.DI) << c.VERSION << " " << c.DOES;
    });
}

enum Outcome { READSDATA, READSZEROS, FAILS, ABORTS };

TEST_F(CriticalErrors, AnswersAreActedOnAsDosDoes) {
  // DOS 2 does not offer fail as an answer, so it aborts where DOS 5 fails the call.
  struct Case {
    const char *VERSION;
    UBYTE ANSWER;
    Outcome OUTCOME;
  } cases[] = {
      {"5.0", CRIT_IGNORE, READSZEROS},
      {"5.0", CRIT_RETRY, READSDATA},
      {"5.0", CRIT_FAIL, FAILS},
      {"5.0", CRIT_ABORT, ABORTS},
      {"5.0", 9, FAILS}, // no answer DOS knows
      {"2.11", CRIT_IGNORE, READSZEROS},
      {"2.11", CRIT_RETRY, READSDATA},
      {"2.11", CRIT_FAIL, ABORTS},
      {"2.11", CRIT_ABORT, ABORTS},
  };
  for (const Case &c : cases) {
    ytest::LifeResult r = LIVE([&] {
      BECOMEDOS(c.VERSION);
      ANSWERWITH(c.ANSWER);
      UWORD h = OPENHOST(PATH);
      PC_INJECT({PC_OP::READ, EIO});
      // Filled with question marks, so that bytes never written differ from both zeros and file
      // data.
      std::string bytes(4, '?');
      Reply read = READ(h, bytes.data(), 4);
      // Reaches the output only if the program survived the read; after an abort the output stays
      // empty.
      WRITE(1, "after");
      switch (c.OUTCOME) {
      case READSDATA:
        EXPECT_TRUE(read.OK && read.AX == 4 && bytes == "cont");
        break;
      case READSZEROS:
        EXPECT_TRUE(read.OK && read.AX == 4);
        EXPECT_EQ(bytes, std::string(4, '\0'));
        // An ignored read counts as done, so the file position has moved on by 4.
        EXPECT_EQ(POSITION(SEEK(h, 1, 0)), 4u);
        break;
      default:
        EXPECT_FALSE(read.OK);
        EXPECT_EQ(read.AX, DOS_EFAIL24);
      }
    });
    std::string label =
        std::string(c.VERSION) + " answer " + std::to_string(int{c.ANSWER});
    EXPECT_EQ(r.exitCode, c.OUTCOME == ABORTS ? DOS_ABORTEXIT : 0) << label;
    EXPECT_EQ(r.out, c.OUTCOME == ABORTS ? "" : "after") << label;
  }
}

TEST_F(CriticalErrors, IgnoredWriteWritesNothing) {
  LIVE([&] {
    ANSWERWITH(CRIT_IGNORE);
    UWORD h = OPENHOST(PATH);
    PC_INJECT({PC_OP::WRITE, EROFS});
    Reply r = WRITE(h, "XY");
    // DOS reports both bytes as written and moves the position by 2, so the read that follows
    // starts at the third byte of the file.
    EXPECT_TRUE(r.OK && r.AX == 2);
    EXPECT_EQ(READTEXT(h, 10), "ntents");
  });
  EXPECT_EQ(ytest::ReadFile(PATH), "contents");
}

TEST_F(CriticalErrors, RetriesAreBounded) {
  for (const char *version : {"5.0", "2.11"}) {
    ytest::LifeResult r = LIVE([&] {
      BECOMEDOS(version);
      ANSWERWITH(CRIT_RETRY);
      UWORD h = OPENHOST(PATH);
      PC_FAULT broken{PC_OP::READ, EIO};
      // The fault outlasts every retry, so only the limit on retries ends the loop.
      broken.TIMES = PC_ALWAYS;
      PC_INJECT(broken);
      char byte;
      EXPECT_EQ(READ(h, &byte, 1).AX, DOS_EFAIL24);
      // The first failure and each retry after it call the handler once.
      EXPECT_EQ(SEEN.CALLS, DOS_MAXRETRIES + 1);
    });
    bool dos3 = version[0] != '2';
    // DOS 2 ends the program inside READ, so the expectations within the life are reached on DOS 5
    // only.
    EXPECT_EQ(r.exitCode, dos3 ? 0 : DOS_ABORTEXIT) << version;
  }
}

// Outside the data area ignore is not allowed: DOS 3 fails the call, DOS 2
// ends it with the error's own code.
TEST_F(CriticalErrors, IgnoreOutsideTheDataAreaStillFails) {
  for (const char *version : {"5.0", "2.11"})
    LIVE([&] {
      BECOMEDOS(version);
      ANSWERWITH(CRIT_IGNORE);
      UWORD h = OPENHOST(PATH);
      PC_INJECT({PC_OP::STAT, EIO});
      Reply r = SEEK(h, 2, 0);
      EXPECT_FALSE(r.OK);
      EXPECT_EQ(r.AX, version[0] == '2' ? DOS_EREAD : DOS_EFAIL24);
    });
}

TEST_F(CriticalErrors, WithoutAHandlerDosShowsItsPromptAndAnswers) {
  ytest::LifeResult dos5 = LIVE([&] {
    UWORD h = OPENHOST(PATH);
    PC_INJECT({PC_OP::READ, EIO});
    char byte;
    EXPECT_EQ(READ(h, &byte, 1).AX, DOS_EFAIL24);
  });
  EXPECT_EQ(dos5.exitCode, 0);
  // DOS answers its own prompt with F and the program goes on. The DOS 2 prompt offers no fail, so
  // there the answer is A.
  EXPECT_EQ(dos5.err, "\r\nRead fault error reading drive C\r\n"
                      "Abort, Retry, Ignore, Fail?F\r\n");

  ytest::LifeResult dos2 = LIVE([&] {
    BECOMEDOS("2.11");
    UWORD h = OPENHOST(PATH);
    PC_INJECT({PC_OP::WRITE, EROFS});
    WRITE(h, "x");
    // Reached only if the write returns, which it must not do on DOS 2.
    ADD_FAILURE() << "DOS 2 aborts the program";
  });
  EXPECT_EQ(dos2.exitCode, DOS_ABORTEXIT);
  EXPECT_EQ(dos2.err, "\r\nWrite protect error writing drive C\r\n"
                      "Abort, Retry, Ignore?A\r\n");
}

// The library's gateway with its own handler: fail on DOS 3 and later,
// ignore on DOS 2, where only Y_OSERR tells that the call failed.
TEST_F(CriticalErrors, LibraryGatewaySeesEachCriticalError) {
  struct Case {
    const char *VERSION;
    bool WRITING;
    int ERROR;
    INT RESULT;
    // For a critical error this is the handler's number, the DOS code less 19: EROFS gives 0 and
    // EMEDIUMTYPE 26 - 19 = 7. Both ENOMEDIUM and ENOENT therefore show 2, and only RESULT tells
    // them apart.
    LONG OSERR;
  } cases[] = {
      {"5.0", false, EIO, Y_EREAD, 11},
      {"5.0", true, EIO, Y_EWRITE, 10},
      {"5.0", true, EROFS, Y_EACCESS, 0},
      {"5.0", false, ENOMEDIUM, Y_ENODEV, 2},
      {"5.0", false, ENOENT, Y_ENOFILE, 2}, // not critical: the DOS code
      {"2.11", false, EIO, Y_EREAD, 11},
      {"2.11", true, EROFS, Y_EACCESS, 0},
      {"2.11", false, EMEDIUMTYPE, Y_EOS, 7},
  };
  for (const Case &c : cases)
    LIVE([&] {
      BECOMEDOS(c.VERSION);
      // The major version is in the low byte and the minor in the high one, so 2.11 is 0x0B02. It
      // must agree with the DOS set up on the line before.
      Y_DOS = c.VERSION[0] == '2' ? 0x0B02 : 0x0005;
      INSTALLHANDLER(CRITERR);
      UWORD h = OPENHOST(PATH);
      PC_INJECT({c.WRITING ? PC_OP::WRITE : PC_OP::READ, c.ERROR});
      char buffer[4];
      Y_REGS r{};
      // AH is 40h to write or 3Fh to read, with the handle in BX, the length in CX and the buffer
      // in DX.
      r.AX = c.WRITING ? 0x4000 : 0x3F00;
      r.BX = h;
      r.CX = sizeof buffer;
      r.DX = Y_PTRARG(buffer);
      EXPECT_EQ(Y_INTMS(&r, &r), c.RESULT) << c.VERSION << " " << c.ERROR;
      EXPECT_EQ(Y_OSERR, c.OSERR) << c.VERSION << " " << c.ERROR;
    });
}

} // namespace
