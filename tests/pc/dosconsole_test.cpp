// DOS's console functions over the standard handles (01h, 02h, 06h, 07h,
// 08h, 0Ah) and its clock (2Ah, 2Ch), seen by a program.
#include "doscall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace doscall;

namespace {

// The zero flag is bit 6 of the flags register; function 06h sets it when no key is waiting.
constexpr UWORD ZF = 0x0040;

struct Regs {
  Y_REGS R;
  UWORD FLAGS;
};

// CALL from doscall.h hands back only the error, so this one keeps the flags as well, which the
// tests of 06h need.
Regs Call(UWORD ax, UWORD dx = 0) {
  Regs out{};
  out.R.AX = ax;
  out.R.DX = dx;
  out.FLAGS = PC_INT(0x21, &out.R);
  return out;
}

// ---- Output
// -------------------------------------------------------------------

TEST(CharacterOutput, GoesThroughHandleOneAndLeavesItInAl) {
  // 0x02FF starts with AL = FFh and sends 0, so an AL that was merely left alone would not pass.
  struct Case {
    UWORD AX;
    UBYTE DL;
  } cases[] = {{0x0200, 'A'},
               {0x0200, '\t'},
               {0x02FF, 0},
               {0x0600, 'z'},
               {0x0600, 0xFE}};
  ytest::LifeResult r = ytest::InLife([&] {
    for (const Case &c : cases) {
      // DH holds 12h to show that only DL is taken as the character.
      Regs out = Call(c.AX, 0x1200 | c.DL);
      EXPECT_FALSE(out.FLAGS & PC_CF);
      EXPECT_EQ(out.R.AX, (c.AX & 0xFF00u) | c.DL) << c.AX << " " << int{c.DL};
    }
  });
  // The length is given because the output contains a zero byte, at which the string would
  // otherwise end.
  EXPECT_EQ(r.out, std::string("A\t\0z\xFE", 5));
}

// ---- Input
// --------------------------------------------------------------------

// 06h with DL = FFh, 07h and 08h read the keys as they come, echoing none;
// at the end of the input 06h finds nothing and 07h and 08h give Ctrl-Z.
TEST(CharacterInput, ReadsKeysWithoutEcho) {
  // The cases share one input and each takes the next key from it, so their order matters. CR and
  // LF come as two separate keys.
  struct Case {
    UWORD AX;
    UBYTE AL;
    bool NONE; // 06h: ZF set
  } cases[] = {
      {0x0700, 'a', false},  {0x0800, 'b', false},  {0x0600, 'c', false},
      {0x0800, '\r', false}, {0x0700, '\n', false}, {0x0600, 0, true},
      {0x0700, 0x1A, false}, {0x0800, 0x1A, false},
  };
  ytest::LifeResult r = ytest::InLife(
      [&] {
        for (const Case &c : cases) {
          // DL = FFh makes 06h read instead of write; 07h and 08h do not use DL.
          Regs out = Call(c.AX, 0x00FF);
          EXPECT_EQ(out.R.AX, (c.AX & 0xFF00u) | c.AL) << c.AX;
          if (c.AX == 0x0600) {
            EXPECT_EQ((out.FLAGS & ZF) != 0, c.NONE) << int{c.AL};
          }
        }
      },
      WITHINPUT("abc\r\n"));
  EXPECT_EQ(r.out, "");
}

// 01h reads as 07h does and echoes the key to standard output; at the end
// of the input it gives Ctrl-Z and shows nothing.
TEST(CharacterInput, KeyWithEchoShowsTheKey) {
  struct Case {
    UWORD AX;
    UBYTE AL;
  } cases[] = {{0x0100, 'a'}, {0x0700, 'b'}, {0x0100, '\r'}, {0x0100, 0x1A}};
  ytest::LifeResult r = ytest::InLife(
      [&] {
        for (const Case &c : cases) {
          Regs out = Call(c.AX);
          EXPECT_FALSE(out.FLAGS & PC_CF) << c.AX;
          EXPECT_EQ(out.R.AX, (c.AX & 0xFF00u) | c.AL) << c.AX;
        }
      },
      WITHINPUT("ab\r"));
  EXPECT_EQ(r.out, "a\r");
}

// The buffer as 0Ah takes it: its room, then the count and line it fills.
struct LineBuffer {
  // The largest room, 255, fills the bytes up to index 256. The test also looks at the byte behind
  // the CR, index 257, so the array must be longer than that.
  UBYTE BYTES[260];
  explicit LineBuffer(UBYTE room) {
    std::memset(BYTES, '#', sizeof BYTES);
    BYTES[0] = room;
  }
  // The count in the second byte leaves out the CR, so the CR is not part of the line.
  std::string Line() const {
    return std::string(reinterpret_cast<const char *>(BYTES + 2), BYTES[1]);
  }
};

TEST(LineInput, ReadsALineAsDosDoes) {
  struct Case {
    const char *WHAT;
    std::string INPUT;
    UBYTE ROOM;
    std::vector<std::string> LINES; // one 0Ah each
    std::string SHOWN;              // on standard output
  } cases[] = {
      {"lines with CR LF", "one\r\ntwo\r\n", 10, {"one", "two"}, "one\rtwo\r"},
      {"host lines", "one\ntwo\n", 10, {"one", "two"}, "one\rtwo\r"},
      {"an empty line", "\r\n\nx\r", 10, {"", "", "x"}, "\r\rx\r"},
      {"too long", "toolong\r", 4, {"too"}, "too\a\a\a\a\r"},
      {"backspace", "ab\bc\b\b\bd\r", 10, {"d"}, "ab\b \bc\b \b\b \bd\r"},
      {"the end of the input", "last", 10, {"last", ""}, "last\r\r"},
      {"room for the CR only", "ab\r", 1, {""}, "\a\a\r"},
      {"all 254 characters",
       std::string(260, 'x') + '\r',
       255,
       {std::string(254, 'x')},
       std::string(254, 'x') + std::string(6, '\a') + '\r'},
  };
  for (const Case &c : cases) {
    ytest::LifeResult r = ytest::InLife(
        [&] {
          for (const std::string &expected : c.LINES) {
            LineBuffer buffer(c.ROOM);
            Y_REGS regs{};
            regs.AX = 0x0A00;
            regs.DX = Y_PTRARG(buffer.BYTES);
            EXPECT_EQ(CALL(regs), 0) << c.WHAT;
            EXPECT_EQ(buffer.Line(), expected) << c.WHAT;
            EXPECT_EQ(buffer.BYTES[2 + buffer.BYTES[1]], '\r') << c.WHAT;
            EXPECT_EQ(buffer.BYTES[3 + buffer.BYTES[1]], '#') << c.WHAT;
          }
        },
        WITHINPUT(c.INPUT));
    EXPECT_EQ(r.out, c.SHOWN) << c.WHAT;
  }
}

TEST(LineInput, ABufferWithNoRoomReadsNothing) {
  ytest::InLife(
      [] {
        LineBuffer buffer(0);
        Y_REGS regs{};
        regs.AX = 0x0A00;
        regs.DX = Y_PTRARG(buffer.BYTES);
        EXPECT_EQ(CALL(regs), 0);
        // Not even the count is written, so the fill is still there.
        EXPECT_EQ(buffer.BYTES[1], '#');
        // The key was not consumed by the refused call and is still there for 08h.
        EXPECT_EQ(Call(0x0800).R.AX & 0xFF, 'k');
      },
      WITHINPUT("k"));
}

// On a host terminal, which shows a line as it is typed, 0Ah echoes
// nothing; the key reads take the terminal out of echo, and 01h shows its
// key itself. Enter is one key: CR, typed ahead in line mode too.
TEST(LineInput, FromATerminal) {
  ytest::LifeResult r = ytest::InLife([] {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::dup2(slave, 0);
    UWORD con = OPENDEVICE(DOS_DEVICE::CON);
    ASSERT_TRUE(INT21(0x46, 0, con, 0).OK); // standard input is the terminal
    auto type = [&](const char *keys) {
      (void)!::write(master, keys, std::strlen(keys));
    };
    type("typed\n");
    LineBuffer buffer(20);
    Y_REGS regs{};
    regs.AX = 0x0A00;
    regs.DX = Y_PTRARG(buffer.BYTES);
    EXPECT_EQ(CALL(regs), 0);
    EXPECT_EQ(buffer.Line(), "typed");
    type("k\nq\n");
    EXPECT_EQ(Call(0x0700).R.AX & 0xFF, 'k');
    EXPECT_EQ(Call(0x0700).R.AX & 0xFF, '\r');
    EXPECT_EQ(Call(0x0100).R.AX & 0xFF, 'q');
  });
  EXPECT_EQ(r.out, "q");
}

// A terminal's key sequences come as a PC keyboard gives them, a zero and
// the scan code; a lone Esc is Esc.
TEST(CharacterInput, ExtendedKeysFromATerminal) {
  ytest::LifeResult r = ytest::InLife([] {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    ::dup2(slave, 0);
    UWORD con = OPENDEVICE(DOS_DEVICE::CON);
    ASSERT_TRUE(INT21(0x46, 0, con, 0).OK);
    (void)!::write(master, "\x1b[6~x\x1bOP", 8);
    for (int key : {0x00, 0x51, int{'x'}, 0x00, 0x3B})
      EXPECT_EQ(Call(0x0700).R.AX & 0xFF, key);
    (void)!::write(master, "\x1b", 1);
    EXPECT_EQ(Call(0x0800).R.AX & 0xFF, 0x1B);
    (void)!::write(master, "\x1b[B", 3);
    pollfd typed{slave, POLLIN, 0}; // 06h takes only a key that has come
    ASSERT_EQ(::poll(&typed, 1, 30000), 1);
    EXPECT_EQ(Call(0x06FF, 0x00FF).R.AX & 0xFF, 0x00);
    EXPECT_EQ(Call(0x06FF, 0x00FF).R.AX & 0xFF, 0x50);
  });
  EXPECT_EQ(r.out, "");
}

// ---- Clock
// --------------------------------------------------------------------

// The host's time in the zone of the lives below, three hours east.
struct tm Local(time_t t) {
  struct tm tm {};
  // Shifting the time and breaking it down as UTC gives local time without depending on the zone
  // settings of the test process. The TZ value XST-3 means three hours east, as POSIX counts west
  // as positive.
  t += 3 * 3600;
  gmtime_r(&t, &tm);
  return tm;
}

TEST(Clock, DateAndTimeAreTheHostsLocalTime) {
  ytest::InLife(
      [] {
        // The host's clock is read before and after the DOS calls, so their answer must lie
        // between the two readings.
        time_t before = std::time(nullptr);
        Regs date = Call(0x2A00);
        Regs time = Call(0x2C00);
        time_t after = std::time(nullptr);
        struct Reading {
          UWORD AL, CX, DX;
        };
        // This gives the registers as 2Ah fills them, with the weekday counted from Sunday = 0,
        // the full year, and the month over the day, together with the seconds since midnight.
        auto reading = [](time_t t) {
          struct tm tm = Local(t);
          return std::pair<Reading, int>{
              {UWORD(tm.tm_wday), UWORD(tm.tm_year + 1900),
               UWORD(((tm.tm_mon + 1) << 8) | tm.tm_mday)},
              tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
        };
        auto [first, from] = reading(before);
        auto [last, to] = reading(after);
        bool sameDay = first.CX == last.CX && first.DX == last.DX;
        // Past midnight the seconds start again at 0 and the date differs, so neither comparison
        // below would hold.
        if (!sameDay)
          GTEST_SKIP() << "the day changed during the test";
        EXPECT_EQ(date.R.AX & 0xFF, first.AL);
        EXPECT_EQ(date.R.CX, first.CX);
        EXPECT_EQ(date.R.DX, first.DX);
        // 2Ch gives the hours in CH, the minutes in CL and the seconds in DH: 0x0A1E with DH = 5
        // is 10:30:05, or 37805 seconds.
        int seconds = (time.R.CX >> 8) * 3600 + (time.R.CX & 0xFF) * 60 +
                      (time.R.DX >> 8);
        EXPECT_GE(seconds, from);
        EXPECT_LE(seconds, to);
        // DL holds hundredths of a second, which the host readings cannot confirm, so only the
        // range is checked.
        EXPECT_LT(time.R.DX & 0xFF, 100);
      },
      INDIR("", {{"TZ", "XST-3"}}));
}

} // namespace
