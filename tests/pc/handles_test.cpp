// DOS's handle layer: the standard handles, the handle table and 67h,
// reads, writes and setting the end, the file pointer, device information,
// full disks, large files and the buffers shared by handles of one file.
#include "doscall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <pty.h>
#include <random>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace doscall;

namespace {

// The size of DOS's blocks.
constexpr ULONG BLOCK = 0x8000;

// `n` random letters, the same for the same seed.
std::string LETTERS(std::size_t n, unsigned seed) {
  std::string letters(n, '\0');
  std::mt19937 random(seed);
  for (char &c : letters)
    c = static_cast<char>('a' + random() % 26);
  return letters;
}

class Handles : public ::testing::Test {
protected:
  ytest::TempDir DIR;
  std::string FILE(const std::string &bytes, const std::string &name = "F") {
    ytest::WriteFile(DIR / name, bytes);
    return DIR / name;
  }
};

TEST(StandardHandles, AreOpenOnTheHostDescriptorsAtStart) {
  ytest::LifeResult r = LIVE(
      [] {
        EXPECT_EQ(READTEXT(0, 100), "typed\r\n");
        EXPECT_TRUE(WRITE(1, "out").OK);
        EXPECT_TRUE(WRITE(2, "err").OK);
        for (UWORD h = 0; h < 3; ++h) {
          Reply info = INT21(0x44, 0x00, h);
          EXPECT_TRUE(info.OK && (info.DX & DOS_DI_DEVICE)) << h; // pipes
        }
        // The host gave standard input for reading only.
        EXPECT_EQ(WRITE(0, "x").AX, DOS_EACCES);
      },
      WITHINPUT("typed\r\n"));
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
}

// A standard descriptor that the host left closed gets a stand-in of its
// own, whichever it is: no file opened later lands behind a standard handle,
// where what the program writes to that handle would go into it.
TEST(StandardHandles, EachClosedOneIsReservedOnItsOwn) {
  const std::vector<int> closedSets[] = {{0}, {1}, {2}, {0, 1, 2}};
  for (const std::vector<int> &closed : closedSets) {
    ytest::TempDir dir;
    ytest::WriteFile(dir / "F", "");
    ytest::LifeOptions options;
    options.closed = closed;
    ytest::LifeResult r = LIVE(
        [&] {
          UWORD file = OPENHOST(dir / "F");
          for (UWORD h = 0; h < 3; ++h)
            WRITE(h, "lost");
          EXPECT_TRUE(CLOSE(file).OK);
        },
        options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ytest::ReadFile(dir / "F"), "")
        << ::testing::PrintToString(closed) << " closed";
  }
}

// Handles 3 (AUX) and 4 (PRN) are open as on DOS, on devices that lose
// what is written and read nothing; 4400h answers in AX as well as DX.
TEST(StandardHandles, AuxAndPrnAreOpenAtStart) {
  ytest::TempDir dir;
  ytest::WriteFile(dir / "F", "");
  ytest::LifeResult r = LIVE([&] {
    struct Case {
      UWORD HANDLE;
      UWORD INFO;
    } cases[] = {{3, 0x80C0}, {4, 0xA8C0}};
    for (const Case &c : cases) {
      Reply info = INT21(0x44, 0x00, c.HANDLE);
      EXPECT_TRUE(info.OK) << c.HANDLE;
      EXPECT_EQ(info.DX, c.INFO) << c.HANDLE;
      EXPECT_EQ(info.AX, c.INFO) << c.HANDLE;
      EXPECT_EQ(WRITE(c.HANDLE, "lost").AX, 4) << c.HANDLE;
      EXPECT_EQ(READTEXT(c.HANDLE, 10), "") << c.HANDLE;
    }
    UWORD file = OPENHOST(dir / "F");
    EXPECT_EQ(file, 5);
    EXPECT_EQ(INT21(0x44, 0x00, file).AX, 2 | DOS_DI_CLEAN);
    EXPECT_EQ(INT21(0x44, 0x00, 1).AX, INT21(0x44, 0x00, 1).DX);
  });
  EXPECT_EQ(r.out, "");
}

TEST(StandardHandles, DisplayStringWritesThroughHandleOne) {
  ytest::LifeResult r = LIVE([] {
    static const TEXT one[] = "one$", two[] = "two$";
    INT21(0x09, 0, 0, 0, Y_PTRARG(one));
    EXPECT_TRUE(CLOSE(1).OK);
    INT21(0x09, 0, 0, 0, Y_PTRARG(two));
  });
  EXPECT_EQ(r.out, "one");
}

void MARK() { (void)!::write(1, "[mirror]", 8); }

TEST(StandardHandles, OutputHooksRunBeforeBytesReachTheHost) {
  ytest::TempDir dir;
  ytest::WriteFile(dir / "F", "");
  ytest::LifeResult r = LIVE([&] {
    PC_BEFOREOUTPUT(MARK);
    UWORD file = OPENHOST(dir / "F");
    EXPECT_TRUE(WRITE(file, "to a file").OK);
    EXPECT_TRUE(WRITE(1, "text").OK);
  });
  EXPECT_EQ(r.out, "[mirror]text");
}

TEST_F(Handles, TableHoldsTwentyUntilFunction67hRaisesIt) {
  std::string path = FILE("x");
  LIVE([&] {
    for (UWORD expected = 5; expected < DOS_DEFHANDLES; ++expected)
      EXPECT_EQ(OPENHOST(path), expected);
    EXPECT_EQ(REFUSAL(path), DOS_EMFILE);

    EXPECT_TRUE(INT21(0x67, 0, 22).OK);
    EXPECT_EQ(OPENHOST(path), 20);
    EXPECT_EQ(OPENHOST(path), 21);
    EXPECT_EQ(INT21(0x67, 0, 21).AX, DOS_EMFILE); // would lose handle 21
    EXPECT_EQ(INT21(0x67, 0, DOS_MAXHANDLES + 1).AX, DOS_ENOMEM);

    EXPECT_TRUE(CLOSE(7).OK);
    EXPECT_EQ(OPENHOST(path), 7); // the lowest free handle
    EXPECT_EQ(CLOSE(30).AX, DOS_EHANDLE);
    const UWORD UNUSED[] = {30, DOS_MAXHANDLES - 1, DOS_MAXHANDLES, 0xFFFF};
    for (UWORD h : UNUSED)
      EXPECT_EQ(INT21(0x3F, 0, h, 1, 0).AX, DOS_EHANDLE) << h;
  });
}

// 45h gives the lowest free handle on the same open file, 46h makes a given
// handle one (closing what it had); both share the file pointer and answer
// the handle in AX.
TEST_F(Handles, DuplicatedHandlesShareTheOpenFile) {
  std::string path = FILE("0123456789");
  ytest::LifeResult r = LIVE([&] {
    UWORD file = OPENHOST(path); // 5
    struct Dup {
      UBYTE FUNCTION;
      UWORD BX, CX;
      UWORD ERROR;
      UWORD AX; // the new handle
    } cases[] = {
        {0x45, file, 0, 0, 6}, {0x45, 1, 0, 0, 7},
        {0x45, 30, 0, 6, 0},   {0x45, 8, 0, 6, 0}, // not open
        {0x46, file, 9, 0, 9}, {0x46, file, file, 0, file},
        {0x46, 99, 9, 6, 0},   {0x46, file, DOS_DEFHANDLES, 6, 0},
        {0x46, 3, 9, 0, 9}, // handle 9 is closed first: AUX now
    };
    for (const Dup &c : cases) {
      Y_REGS regs{};
      regs.AX = c.FUNCTION << 8;
      regs.BX = c.BX;
      regs.CX = c.CX;
      EXPECT_EQ(CALL(regs), c.ERROR) << int{c.FUNCTION} << " " << c.BX;
      if (!c.ERROR) {
        EXPECT_EQ(regs.AX, c.AX) << int{c.FUNCTION} << " " << c.BX;
      }
    }
    EXPECT_EQ(READTEXT(6, 4), "0123");
    EXPECT_EQ(READTEXT(file, 2), "45"); // one pointer
    EXPECT_TRUE(CLOSE(file).OK);
    EXPECT_EQ(READTEXT(6, 2), "67"); // the file stays open
    EXPECT_EQ(INT21(0x44, 0x00, 9).DX, 0x80C0);
    // Standard output made the file: 09h's text goes there.
    EXPECT_TRUE(INT21(0x46, 0, 6, 1).OK);
    static const TEXT text[] = "XY$";
    INT21(0x09, 0, 0, 0, Y_PTRARG(text));
    EXPECT_TRUE(WRITE(7, "out").OK); // the old standard output
    std::vector<UWORD> lowestFirst = {file, 8};
    for (UWORD h = 10; h < DOS_DEFHANDLES; ++h)
      lowestFirst.push_back(h);
    for (UWORD h : lowestFirst)
      EXPECT_EQ(INT21(0x45, 0, 6).AX, h);
    EXPECT_EQ(INT21(0x45, 0, 6).AX, DOS_EMFILE);
  });
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(ytest::ReadFile(path), "01234567XY");
}

TEST(Dispatcher, FunctionsDosLacksFailWithError1) {
  LIVE([] {
    const UBYTE UNKNOWN[] = {0x03, 0x99, 0xFF};
    for (UBYTE function : UNKNOWN) {
      Reply r = INT21(function, 0);
      EXPECT_FALSE(r.OK) << int{function};
      EXPECT_EQ(r.AX, DOS_EFUNCTION) << int{function};
    }
  });
}

TEST(HandleCount, NeedsDos330) {
  LIVE([] {
    BECOMEDOS("3.20");
    EXPECT_EQ(INT21(0x67, 0, 50).AX, DOS_EFUNCTION);
    BECOMEDOS("3.30");
    EXPECT_TRUE(INT21(0x67, 0, 50).OK);
  });
}

TEST_F(Handles, AccessCodeDecidesWhatAHandleMayDo) {
  std::string path = FILE("keep");
  LIVE([&] {
    UWORD reader = OPENHOST(path, DOS_READACCESS);
    UWORD writer = OPENHOST(path, DOS_WRITEACCESS);
    EXPECT_EQ(WRITE(reader, "lost").AX, DOS_EACCES);
    EXPECT_EQ(INT21(0x40, 0, reader, 0, 0).AX, DOS_EACCES); // no cut either
    char byte;
    EXPECT_EQ(READ(writer, &byte, 1).AX, DOS_EACCES);
  });
  EXPECT_EQ(ytest::ReadFile(path), "keep");
}

TEST_F(Handles, ReadOnlyHostFileRefusesWritingEvenToRoot) {
  std::string path = FILE("fixed", "RO.TXT");
  ::chmod(path.c_str(), 0444);
  LIVE(
      [] {
        static const TEXT name[] = "RO.TXT";
        EXPECT_EQ(INT21(0x3D, DOS_READWRITE, 0, 0, Y_PTRARG(name)).AX,
                  DOS_EACCES);
        EXPECT_EQ(INT21(0x3D, DOS_WRITEACCESS, 0, 0, Y_PTRARG(name)).AX,
                  DOS_EACCES);
        Reply open = INT21(0x3D, DOS_READACCESS, 0, 0, Y_PTRARG(name));
        ASSERT_TRUE(open.OK);
        EXPECT_EQ(WRITE(open.AX, "x").AX, DOS_EACCES);
        EXPECT_EQ(READTEXT(open.AX, 10), "fixed");
      },
      INDIR(DIR.path()));
  EXPECT_EQ(ytest::ReadFile(path), "fixed");
}

TEST_F(Handles, WritingNothingSetsTheEndAtThePointer) {
  std::string path = FILE("0123456789");
  LIVE([&] {
    UWORD h = OPENHOST(path);
    EXPECT_EQ(READTEXT(h, 100), "0123456789"); // the data is buffered now
    SEEK(h, 0, 4);
    Reply cut = WRITE(h, "");
    EXPECT_TRUE(cut.OK && cut.AX == 0);
    SEEK(h, 0, 0);
    EXPECT_EQ(READTEXT(h, 100), "0123");
    SEEK(h, 0, 8);
    EXPECT_TRUE(WRITE(h, "").OK);
    SEEK(h, 0, 0);
    EXPECT_EQ(READTEXT(h, 100), std::string("0123\0\0\0\0", 8));
  });
  EXPECT_EQ(ytest::ReadFile(path), std::string("0123\0\0\0\0", 8));
}

TEST_F(Handles, FilePointerTakesAny32BitValue) {
  std::string path = FILE("0123456789");
  LIVE([&] {
    UWORD h = OPENHOST(path);
    struct Case {
      UBYTE ORIGIN;
      ULONG OFFSET;
      ULONG POSITION;
      const char *READS;
    } cases[] = {
        {0, 25, 25, ""},                              // beyond the end
        {2, 0, 10, ""},                               // the end
        {2, static_cast<ULONG>(-3), 7, "789"},        // back from the end
        {1, static_cast<ULONG>(-5), 5, "56789"},      // back from the pointer
        {2, static_cast<ULONG>(-11), 0xFFFFFFFF, ""}, // before the start
        {1, 1, 0, "0123456789"},                      // and round again
    };
    for (const Case &c : cases) {
      Reply r = SEEK(h, c.ORIGIN, c.OFFSET);
      ASSERT_TRUE(r.OK);
      EXPECT_EQ(POSITION(r), c.POSITION) << int{c.ORIGIN} << " " << c.OFFSET;
      EXPECT_EQ(READTEXT(h, 20), c.READS) << int{c.ORIGIN} << " " << c.OFFSET;
    }
    EXPECT_EQ(SEEK(h, 3, 0).AX, DOS_EFUNCTION);
    SEEK(h, 0, 14);
    EXPECT_TRUE(WRITE(h, "end").OK);
  });
  EXPECT_EQ(ytest::ReadFile(path), std::string("0123456789\0\0\0\0end", 17));
}

TEST_F(Handles, DeviceInformationTellsFilesFromDevices) {
  std::string path = FILE("");
  ytest::LifeResult r = LIVE([&] {
    UWORD file = OPENHOST(path);
    EXPECT_EQ(INT21(0x44, 0x00, file).DX, 2 | DOS_DI_CLEAN); // drive C
    WRITE(file, "x");
    EXPECT_EQ(INT21(0x44, 0x00, file).DX, 2);
    EXPECT_EQ(INT21(0x44, 0x01, file, 0, 0x20).AX, DOS_EFUNCTION);

    UWORD con = OPENDEVICE(DOS_DEVICE::CON);
    EXPECT_EQ(INT21(0x44, 0x00, con).DX, 0x80D3);
    EXPECT_EQ(INT21(0x44, 0x01, con, 0, 0x0120).AX, DOS_EDATA); // DH not 0
    EXPECT_TRUE(INT21(0x44, 0x01, con, 0, 0x00F3).OK);
    EXPECT_EQ(INT21(0x44, 0x00, con).DX, 0x80F3); // raw
    EXPECT_EQ(POSITION(SEEK(con, 2, 100)), 0u);
    EXPECT_TRUE(WRITE(con, "on the console").OK);

    UWORD nul = OPENDEVICE(DOS_DEVICE::NUL);
    EXPECT_EQ(INT21(0x44, 0x00, nul).DX, 0x8084);
    EXPECT_EQ(WRITE(nul, "gone").AX, 4);
    EXPECT_EQ(READTEXT(nul, 10), "");
    EXPECT_EQ(INT21(0x44, 0x07, nul).AX, DOS_EFUNCTION);
  });
  EXPECT_EQ(r.out, "on the console");
}

// A cooked console read from a terminal ends the line with CR LF.
TEST(Console, CookedTerminalLineEndsWithCrLf) {
  LIVE([] {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::dup2(slave, 0);
    UWORD con = OPENDEVICE(DOS_DEVICE::CON);
    auto type = [&](const char *keys) {
      (void)!::write(master, keys, std::strlen(keys));
    };
    type("abc\n");
    EXPECT_EQ(READTEXT(con, 10), "abc\r\n");
    type("xy\n");
    EXPECT_EQ(READTEXT(con, 3), "xy\r");
    EXPECT_EQ(READTEXT(con, 3), "\n");
    INT21(0x44, 0x01, con, 0, 0xF3);
    type("pq\n");
    EXPECT_EQ(READTEXT(con, 10), "pq\n");
  });
}

TEST_F(Handles, FullDiskEndsAWriteShort) {
  std::string path = FILE("");
  LIVE([&] {
    UWORD h = OPENHOST(path);
    PC_FAULT full{PC_OP::WRITE, ENOSPC};
    full.TIMES = PC_ALWAYS;
    full.PARTIAL = 3;
    PC_INJECT(full);
    Reply part = WRITE(h, "abcdefgh");
    EXPECT_TRUE(part.OK);
    EXPECT_EQ(part.AX, 3);
    Reply none = WRITE(h, "ijk");
    EXPECT_TRUE(none.OK);
    EXPECT_EQ(none.AX, 0);
    SEEK(h, 0, 0);
    EXPECT_EQ(READTEXT(h, 20), "abc");
    PC_CLEARFAULTS();
    PC_INJECT({PC_OP::TRUNCATE, ENOSPC});
    SEEK(h, 0, 100);
    EXPECT_EQ(WRITE(h, "").AX, DOS_EDISKFULL);
  });
  EXPECT_EQ(ytest::ReadFile(path), "abc");
}

// Of a host file of 2 GiB or more, a program sees the first 2 GiB - 1 bytes
// as the whole file: reads end there, writes end short there, and no end is
// set there or beyond; a cut before it cuts the host file. The bytes
// behind the limit are never touched otherwise.
TEST_F(Handles, BigFilesShowTheirFirst2GiBMinus1) {
  constexpr ULONG LIMIT = 0x7FFFFFFF;
  constexpr off_t HOSTSIZE = 3ll << 30;
  std::string big = FILE("head"), cut = FILE("head", "C"),
              exact = FILE("", "E");
  auto mark = [](const std::string &path, off_t at, const char *bytes) {
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, bytes, std::strlen(bytes), at),
              static_cast<ssize_t>(std::strlen(bytes)));
    ::close(fd);
  };
  for (const std::string &path : {big, cut}) {
    ASSERT_EQ(::truncate(path.c_str(), HOSTSIZE), 0);
    mark(path, LIMIT - 3, "edgeHIDDEN");
  }
  ASSERT_EQ(::truncate(exact.c_str(), LIMIT), 0);
  LIVE([&] {
    UWORD h = OPENHOST(big);
    EXPECT_EQ(POSITION(SEEK(h, 2, 0)), LIMIT);
    SEEK(h, 0, LIMIT - 3);
    EXPECT_EQ(READTEXT(h, 100), "edg");
    EXPECT_EQ(READTEXT(h, 100), "");
    SEEK(h, 0, LIMIT + 1000);
    EXPECT_EQ(READTEXT(h, 100), "");
    SEEK(h, 0, LIMIT - 1);
    EXPECT_EQ(WRITE(h, "GHI").AX, 1);
    EXPECT_EQ(WRITE(h, "more").AX, 0);
    SEEK(h, 0, LIMIT + 5);
    EXPECT_EQ(WRITE(h, "more").AX, 0);
    for (ULONG end : {LIMIT, LIMIT + 1, 0xFFFFFFFF}) {
      SEEK(h, 0, end);
      EXPECT_EQ(WRITE(h, "").AX, DOS_ETOOBIG) << end;
    }
    SEEK(h, 0, 0);
    EXPECT_EQ(READTEXT(h, 4), "head");

    UWORD c = OPENHOST(cut);
    SEEK(c, 0, 2);
    EXPECT_TRUE(WRITE(c, "").OK);

    UWORD e = OPENHOST(exact);
    EXPECT_EQ(POSITION(SEEK(e, 2, 0)), LIMIT);
    EXPECT_EQ(WRITE(e, "more").AX, 0); // the file cannot grow
    EXPECT_TRUE(WRITE(e, "").OK);      // its end stays where it is
    SEEK(e, 1, 1);
    EXPECT_EQ(WRITE(e, "").AX, DOS_ETOOBIG);
  });
  struct stat st {};
  ::stat(big.c_str(), &st);
  EXPECT_EQ(st.st_size, HOSTSIZE);
  std::string tail(10, '\0');
  int fd = ::open(big.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, tail.data(), tail.size(), LIMIT - 3), 10);
  ::close(fd);
  EXPECT_EQ(tail, "edGeHIDDEN");
  EXPECT_EQ(ytest::ReadFile(cut), "he");
  ::stat(exact.c_str(), &st);
  EXPECT_EQ(st.st_size, static_cast<off_t>(LIMIT));
}

// Two handles on one host file, each with its own host descriptor and
// pointer, against a model of the file: every read must see every write
// and every cut made through either, across more blocks than are buffered.
TEST_F(Handles, BuffersStayCoherentAcrossHandlesOfOneFile) {
  std::string model(300000, '\0');
  std::mt19937 random(1);
  for (char &c : model)
    c = static_cast<char>('a' + random() % 26);
  std::string path = FILE(model);
  LIVE([&] {
    UWORD handles[2] = {OPENHOST(path), OPENHOST(path)};
    ULONG pos[2] = {0, 0};
    for (int step = 0; step < 3000; ++step) {
      int which = static_cast<int>(random() % 2);
      UWORD h = handles[which];
      ULONG &p = pos[which];
      switch (random() % 8) {
      case 0: { // move the pointer, sometimes beyond the end
        p = static_cast<ULONG>(random() % (model.size() + 40000));
        SEEK(h, 0, p);
        break;
      }
      case 1: { // write
        std::string bytes(random() % 5000 + 1,
                          static_cast<char>('A' + step % 26));
        ASSERT_EQ(WRITE(h, bytes).AX, bytes.size());
        if (p > model.size())
          model.resize(p, '\0');
        model.replace(p, bytes.size(), bytes);
        p += static_cast<ULONG>(bytes.size());
        break;
      }
      case 2: // cut or extend
        if (random() % 4 == 0) {
          ASSERT_TRUE(WRITE(h, "").OK);
          model.resize(p, '\0');
        }
        break;
      default: { // read
        UWORD n = static_cast<UWORD>(random() % 40000);
        std::string expected =
            p < model.size() ? model.substr(p, n) : std::string();
        ASSERT_EQ(READTEXT(h, n), expected) << "step " << step;
        p += static_cast<ULONG>(expected.size());
      }
      }
    }
    EXPECT_EQ(ytest::ReadFile(path), model);
  });
}

// A file changed between the program's reads and its cut: by another
// program, DOS refuses the cut with a sharing violation and leaves the file
// as that program left it; by the program itself through another handle,
// the cut is made.
TEST_F(Handles, CutOfAFileChangedBehindDOSIsRefused) {
  const std::string SHEET = "records|garbage";
  struct Case {
    const char *what;
    void (*change)(const std::string &path);
    UWORD reply; // 0: cut
    const char *left;
  } cases[] = {
      {"emptied and rewritten",
       [](const std::string &path) { ytest::WriteFile(path, "new"); },
       DOS_ESHARE, "new"},
      {"appended to",
       [](const std::string &path) {
         std::ofstream(path, std::ios::app) << "more";
       },
       DOS_ESHARE, "records|garbagemore"},
      {"replaced under its name",
       [](const std::string &path) {
         ytest::WriteFile(path + ".new", "other");
         ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
       },
       DOS_ESHARE, "other"},
      {"written through another handle",
       [](const std::string &path) {
         UWORD other = OPENHOST(path);
         SEEK(other, 2, 0);
         EXPECT_EQ(WRITE(other, "more").AX, 4);
         EXPECT_TRUE(CLOSE(other).OK);
       },
       0, "records"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = FILE(SHEET);
    ytest::LifeResult r = LIVE([&] {
      UWORD h = OPENHOST(path);
      EXPECT_EQ(READTEXT(h, 100), SHEET);
      SEEK(h, 0, 7);
      c.change(path);
      Reply cut = WRITE(h, "");
      EXPECT_EQ(cut.OK ? 0 : cut.AX, c.reply);
      EXPECT_TRUE(CLOSE(h).OK);
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ytest::ReadFile(path), c.left);
  }
}

// The pool replaces the block used longest ago; reads served from the
// block of the last read keep it the one used last. What the pool holds
// shows when the host file changes behind DOS's back.
TEST_F(Handles, AFullPoolReplacesTheBlockUsedLongestAgo) {
  constexpr ULONG POOL = 2; // blocks
  std::string bytes;
  for (ULONG block = 0; block <= POOL; ++block)
    bytes.append(BLOCK, static_cast<char>('a' + block));
  std::string path = FILE(bytes);
  LIVE([&] {
    UWORD h = OPENHOST(path, DOS_READACCESS);
    auto at = [&](ULONG block, ULONG offset = 0) {
      SEEK(h, 0, block * BLOCK + offset);
      return READTEXT(h, 2);
    };
    for (ULONG block = 0; block < POOL; ++block) // the pool is full
      EXPECT_EQ(at(block), std::string(2, static_cast<char>('a' + block)));
    for (ULONG offset = 0; offset < 20; offset += 4) // block 0 is the last
      EXPECT_EQ(at(0, offset), "aa");
    EXPECT_EQ(at(POOL), "cc"); // replaces block 1, the oldest now

    int fd = HOST_OPEN(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (ULONG block : {0u, 1u})
      ASSERT_EQ(HOST_PWRITE(fd, "XX", 2, static_cast<off_t>(block * BLOCK)), 2);
    HOST_CLOSE(fd);
    EXPECT_EQ(at(0), "aa"); // still buffered
    EXPECT_EQ(at(1), "XX"); // read from the host again
  });
}

// The copy of a read served from DOS's buffers, at every length of each of
// its paths and around their bounds: exactly the count is moved, no byte
// around the target changes, and no byte past the source's count is read
// (the source is exactly that long, which the sanitizer build checks).
TEST(ReadCopy, MovesExactlyTheCountAtEveryLength) {
  constexpr std::size_t GUARD = 16;
  constexpr UBYTE UNTOUCHED = 0xEE;
  std::vector<UWORD> lengths(80);
  std::iota(lengths.begin(), lengths.end(), UWORD{0});
  lengths.insert(lengths.end(), {255, 4096, 0xFFFF});
  for (UWORD n : lengths) {
    auto from = std::make_unique<UBYTE[]>(n);
    for (std::size_t i = 0; i < n; ++i)
      from[i] = static_cast<UBYTE>(i * 7 + 1);
    std::vector<UBYTE> to(GUARD + n + GUARD, UNTOUCHED);
    DOS_COPYREAD(to.data() + GUARD, from.get(), n);
    std::vector<UBYTE> expected(GUARD + n + GUARD, UNTOUCHED);
    std::copy(from.get(), from.get() + n, expected.begin() + GUARD);
    EXPECT_EQ(to, expected) << n << " bytes";
  }
}

// Reads of every short length ending at a block's last byte or one byte
// beyond it, and at the file's last byte or one beyond, each just after a
// one-byte read of the byte before it: whole in the block of the last read,
// or reaching into the next block or past the end.
TEST_F(Handles, ShortReadsAtTheEndsOfBlocksAndOfTheFile) {
  std::string model = LETTERS(BLOCK + 50, 2);
  std::string path = FILE(model);
  LIVE([&] {
    UWORD h = OPENHOST(path, DOS_READACCESS);
    const ULONG size = static_cast<ULONG>(model.size());
    for (ULONG end : {BLOCK, BLOCK + 1, size, size + 1})
      for (UWORD n = 0; n <= 40; ++n) {
        ULONG start = end - n;
        SEEK(h, 0, start - 1);
        READTEXT(h, 1);
        std::string expected =
            start < size ? model.substr(start, n) : std::string();
        EXPECT_EQ(READTEXT(h, n), expected) << "end " << end << ", " << n;
      }
  });
}

// A read in the block of the same handle's last read is served in line;
// whatever came between the two reads, the second one gets what DOS gives.
// Each case makes two reads of 10 bytes through `h` (the second is the one
// that lies in the block of the first), then its step, then the read it
// checks: `count` bytes through `h`, expected from `expectedAt` on, or the
// DOS error `error`.
int HOOKEDREADS;
PC_ISR DOSROUTINE;
void COUNTINGHOOK(PC_FRAME *f) {
  HOOKEDREADS += PC_HI(f->REGS.AX) == 0x3F;
  DOSROUTINE(f);
}

TEST_F(Handles, ReadsInTheLastBlockAreServedAsDosServesThem) {
  std::string model = LETTERS(BLOCK + 100, 3);
  struct CASE {
    const char *name;
    std::function<void(UWORD h, UWORD other)> step;
    UWORD count;
    ULONG expectedAt;
    UWORD error = 0;
  };
  const CASE cases[] = {
      {"nothing between", [](UWORD, UWORD) {}, 30, 20},
      {"across the block's end", [](UWORD h, UWORD) { SEEK(h, 0, BLOCK - 5); },
       40, BLOCK - 5},
      {"after a seek back", [](UWORD h, UWORD) { SEEK(h, 0, 3); }, 10, 3},
      {"after a write through the handle",
       [](UWORD h, UWORD) { WRITE(h, "WRITTEN"); }, 10, 27},
      {"after a write through another handle",
       [](UWORD, UWORD other) {
         SEEK(other, 0, 20);
         WRITE(other, "OTHER");
       },
       10, 20},
      {"through another handle", [](UWORD, UWORD) {}, 0, 0},
      {"after the handle was closed", [](UWORD h, UWORD) { CLOSE(h); }, 10, 0,
       DOS_EHANDLE},
      {"past the end of the file",
       [](UWORD h, UWORD) { SEEK(h, 0, BLOCK + 90); }, 30, BLOCK + 90},
  };
  for (const CASE &c : cases) {
    std::string path = FILE(model);
    LIVE([&] {
      UWORD h = OPENHOST(path);
      UWORD other = OPENHOST(path);
      READTEXT(h, 10);
      READTEXT(h, 10);
      c.step(h, other);
      std::string now = ytest::ReadFile(path); // as the step left it
      bool viaOther = c.count == 0;
      UWORD count = viaOther ? 10 : c.count;
      std::string buffer(count, '?');
      Y_REGS r{};
      r.AX = 0x3F00;
      r.BX = viaOther ? other : h;
      r.CX = count;
      r.DX = Y_PTRARG(buffer.data());
      const Y_REGS before = r;
      UWORD flags = PC_INT(0x21, &r);
      if (c.error) {
        EXPECT_TRUE(flags & PC_CF) << c.name;
        EXPECT_EQ(r.AX, c.error) << c.name;
        return;
      }
      std::string expected = now.substr(c.expectedAt, count);
      ASSERT_FALSE(flags & PC_CF) << c.name;
      EXPECT_EQ(r.AX, expected.size()) << c.name;
      EXPECT_EQ(buffer.substr(0, expected.size()), expected) << c.name;
      EXPECT_EQ(buffer.substr(expected.size()),
                std::string(count - expected.size(), '?'))
          << c.name;
      EXPECT_EQ(std::tie(r.BX, r.CX, r.DX),
                std::tie(before.BX, before.CX, before.DX))
          << c.name;
      ULONG next = c.expectedAt + static_cast<ULONG>(expected.size());
      EXPECT_EQ(POSITION(SEEK(r.BX, 1, 0)), next) << c.name;
    });
  }
}

// A program that hooks INT 21h sees every read, those in the block of the
// last read too.
TEST_F(Handles, AHookOnDosSeesEveryRead) {
  std::string path = FILE(std::string(1000, 'x'));
  LIVE([&] {
    UWORD h = OPENHOST(path, DOS_READACCESS);
    READTEXT(h, 10);
    READTEXT(h, 10);
    DOSROUTINE = PC_GETVECT(0x21);
    PC_SETVECT(0x21, COUNTINGHOOK);
    HOOKEDREADS = 0;
    for (int n = 0; n < 5; ++n)
      EXPECT_EQ(READTEXT(h, 10), std::string(10, 'x'));
    PC_SETVECT(0x21, DOSROUTINE);
    EXPECT_EQ(HOOKEDREADS, 5);
  });
}

// The window of the last read serves as many reads in line as it has left,
// then the next goes to DOS, which opens it again (a web page's timer is
// polled by DOS calls). A poison in place of the window's bytes tells the
// two paths apart.
TEST_F(Handles, AWindowServesTheReadsItHasLeftThenDosServesTheNext) {
  std::string model = LETTERS(1000, 4);
  std::string path = FILE(model);
  LIVE([&] {
    UWORD h = OPENHOST(path, DOS_READACCESS);
    READTEXT(h, 10);
    READTEXT(h, 10); // in the block of the first: opens the window
    const std::string poison(model.size(), 'Z');
    PC_LASTREAD.BYTES = reinterpret_cast<const UBYTE *>(poison.data());
    PC_LASTREAD.LEFT = 2;
    EXPECT_EQ(READTEXT(h, 10), poison.substr(20, 10));
    EXPECT_EQ(READTEXT(h, 10), poison.substr(30, 10));
    EXPECT_EQ(READTEXT(h, 10), model.substr(40, 10));
    EXPECT_EQ(READTEXT(h, 10), model.substr(50, 10));
  });
}

TEST_F(Handles, ReopeningAFileDropsWhatWasBuffered) {
  std::string path = FILE("old contents");
  LIVE([&] {
    UWORD first = OPENHOST(path);
    EXPECT_EQ(READTEXT(first, 3), "old");
    // A create empties the file on the host, then installs the handle.
    DOS_FILESPEC spec;
    spec.FD = HOST_OPEN(path.c_str(), O_RDWR | O_TRUNC);
    spec.ACCESS = DOS_READWRITE;
    INSTALL(spec);
    SEEK(first, 0, 0);
    EXPECT_EQ(READTEXT(first, 20), "");
  });
}

} // namespace
