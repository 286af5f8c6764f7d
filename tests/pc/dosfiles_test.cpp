// Directories and files by name, seen by a program: making and removing
// directories (39h, 3Ah), deleting (41h), attributes (43h), renaming (56h)
// and a file's date and time through its handle (57h). Each case starts
// from the same small folder.
#include "doscall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace doscall;

namespace {

namespace fs = std::filesystem;

// The folder of every case; C: is its root.
void Fixture(const ytest::TempDir &c) {
  ytest::WriteFile(c / "data.txt", "data");
  ytest::WriteFile(c / "ro.txt", "kept");
  ::chmod((c / "ro.txt").c_str(), 0444);
  ytest::WriteFile(c / "long file name.text", "long");
  fs::create_directories(c / "sub");
  ytest::WriteFile(c / "sub/inner.txt", "inner");
  fs::create_directories(c / "empty");
}

// Runs `body` in a fresh folder, host times read as UTC; the folder is
// there for checks afterwards.
struct Folder {
  ytest::TempDir C;
  explicit Folder(const std::function<void()> &body) {
    Fixture(C);
    ytest::LifeResult r = LIVE(body, INDIR(C.path(), {{"TZ", "UTC"}}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  bool Has(const std::string &name) const { return fs::exists(C / name); }
  mode_t Mode(const std::string &name) const {
    struct stat st {};
    EXPECT_EQ(::stat((C / name).c_str(), &st), 0) << name;
    return st.st_mode;
  }
};

// A function that takes a path in DS:DX (and another in DI); 0 or the
// error, the registers as DOS left them in `r`.
UWORD ByName(Y_REGS &r, UWORD ax, const char *path, UWORD cx = 0,
             const char *other = nullptr) {
  r = {};
  r.AX = ax;
  r.CX = cx;
  r.DX = Y_PTRARG(path);
  r.DI = Y_PTRARG(other);
  return CALL(r);
}
UWORD ByName(UWORD ax, const char *path, UWORD cx = 0,
             const char *other = nullptr) {
  Y_REGS r{};
  return ByName(r, ax, path, cx, other);
}

// ---- 39h and 3Ah ------------------------------------------------------------

TEST(MakeDirectory, Cases) {
  struct Case {
    const char *PATH;
    UWORD ERROR;
    const char *MADE; // on the host
  } cases[] = {
      {"new", 0, "NEW"},
      {"sub\\Deeper", 0, "sub/DEEPER"},
      {"nosuch\\..\\made", 0, "MADE"},
      {"C:/sub/slash", 0, "sub/SLASH"},
      {"nosuch\\x", 3, nullptr},
      {"a*b", 3, nullptr},
      {"data.txt", 5, nullptr},
      {"SUB", 5, nullptr},
      {"sub\\", 5, nullptr},
      {"C:\\", 3, nullptr},
      {"\\", 3, nullptr},
      {"NUL", 5, nullptr},
      {"Q:\\x", 15, nullptr},
  };
  for (const Case &c : cases) {
    Folder folder(
        [&] { EXPECT_EQ(ByName(0x3900, c.PATH), c.ERROR) << c.PATH; });
    if (c.MADE) {
      EXPECT_TRUE(fs::is_directory(folder.C / c.MADE)) << c.PATH;
    }
  }
}

// A directory is made only where a current directory can hold it: its path
// below the root, in DOS names, at most 63 characters.
TEST(MakeDirectory, NoLongerPathThanACurrentDirectoryHolds) {
  struct Case {
    const char *LAST; // behind 53 characters of directories
    UWORD ERROR;
  } cases[] = {
      {"\\ABCDEFG.I", 0},    // 63 characters
      {"\\ABCDEFGH.I", 3},   // 64
      {"\\ABCDEFGH.IJK", 3}, // 66
      {"\\ABCDEFGHIJ", 0},   // 62: the name is cut to 8
  };
  Folder folder([&] {
    std::string deep;
    for (char letter = 'A'; letter <= 'F'; ++letter) {
      deep += (deep.empty() ? "" : "\\") + std::string(8, letter);
      ASSERT_EQ(ByName(0x3900, deep.c_str()), 0) << deep;
    }
    for (const Case &c : cases) {
      std::string path = "\\" + deep + c.LAST;
      EXPECT_EQ(ByName(0x3900, path.c_str()), c.ERROR) << c.LAST;
      if (!c.ERROR) {
        EXPECT_EQ(ByName(0x3B00, path.c_str()), 0) << c.LAST;
      }
    }
  });
}

TEST(RemoveDirectory, Cases) {
  struct Case {
    const char *CWD; // set first, or null
    const char *PATH;
    UWORD ERROR;
    const char *STAYS; // on the host
  } cases[] = {
      {nullptr, "empty", 0, nullptr},
      {nullptr, "sub/../EMPTY", 0, nullptr},
      {"sub", "\\empty", 0, nullptr},
      {nullptr, "sub", 5, "sub"}, // not empty
      {nullptr, "C:\\", 16, nullptr},
      {nullptr, "\\", 16, nullptr},
      {"empty", "\\empty", 16, "empty"},
      {"empty", ".", 16, "empty"},
      {nullptr, "nosuch", 3, nullptr},
      {nullptr, "data.txt", 3, "data.txt"},
      {nullptr, "NUL", 3, nullptr},
      {nullptr, "Q:\\x", 15, nullptr},
  };
  for (const Case &c : cases) {
    Folder folder([&] {
      if (c.CWD) {
        ASSERT_EQ(ByName(0x3B00, c.CWD), 0);
      }
      EXPECT_EQ(ByName(0x3A00, c.PATH), c.ERROR) << c.PATH;
    });
    if (c.ERROR == 0) {
      EXPECT_FALSE(folder.Has("empty")) << c.PATH;
    }
    if (c.STAYS) {
      EXPECT_TRUE(folder.Has(c.STAYS)) << c.PATH;
    }
  }
}

// ---- 41h --------------------------------------------------------------------

TEST(Delete, Cases) {
  struct Case {
    const char *PATH;
    UWORD ERROR;
    const char *HOST; // the host file it names
  } cases[] = {
      {"data.txt", 0, "data.txt"},
      {"LON~KJ64.TEX", 0, "long file name.text"},
      {"sub/inner.txt", 0, "sub/inner.txt"},
      {"nosuch\\..\\DATA.TXT", 0, "data.txt"},
      {"ro.txt", 5, "ro.txt"},
      {"sub", 5, "sub"},
      {"NUL", 5, nullptr},
      {"nope.txt", 2, nullptr},
      {"*.txt", 2, "data.txt"},
      {"nosuch\\x.txt", 3, nullptr},
      {"Q:\\x", 15, nullptr},
  };
  for (const Case &c : cases) {
    Folder folder([&] { EXPECT_EQ(ByName(0x4100, c.PATH), c.ERROR); });
    if (c.HOST) {
      EXPECT_EQ(folder.Has(c.HOST), c.ERROR != 0) << c.PATH;
    }
  }
}

// ---- 43h --------------------------------------------------------------------

// 4300h answers in AX as well as CX; a directory named by its text alone,
// a root too, shows as the directory.
TEST(Attributes, GetShowsWhatAListingShows) {
  struct Case {
    const char *PATH;
    UWORD ERROR;
    UWORD CX;
  } cases[] = {
      {"data.txt", 0, 0x20},     {"ro.txt", 0, 0x21},
      {"sub", 0, 0x10},          {"sub\\inner.txt", 0, 0x20},
      {"LON~KJ64.TEX", 0, 0x20}, {"nope.txt", 2, 0},
      {"nosuch\\x", 3, 0},       {"NUL", 5, 0},
      {"C:\\", 0, 0x10},         {"\\", 0, 0x10},
      {"sub\\", 0, 0x10},        {"sub\\..", 0, 0x10},
  };
  Folder folder([&] {
    for (const Case &c : cases) {
      Y_REGS r{};
      EXPECT_EQ(ByName(r, 0x4300, c.PATH, 0xEEEE), c.ERROR) << c.PATH;
      if (!c.ERROR) {
        EXPECT_EQ(r.CX, c.CX) << c.PATH;
        EXPECT_EQ(r.AX, c.CX) << c.PATH;
      }
    }
    EXPECT_EQ(ByName(0x4302, "data.txt"), 1);
  });
}

// Read-only is kept in the host's write bits; the other attributes are the
// host entry's own.
TEST(Attributes, SetChangesTheReadOnlyBit) {
  struct Case {
    const char *PATH;
    UWORD CX;
    UWORD ERROR;
    UWORD AFTER;     // 4300h's CX afterwards
    UWORD WRITEOPEN; // 3D01h's error afterwards
    bool WRITABLE;   // the owner may write on the host afterwards
  } cases[] = {
      {"data.txt", 0x01, 0, 0x21, 5, false},
      {"data.txt", 0x21, 0, 0x21, 5, false},
      {"ro.txt", 0x20, 0, 0x20, 0, true},
      {"ro.txt", 0x00, 0, 0x20, 0, true},
      {"ro.txt", 0x01, 0, 0x21, 5, false},
      {"data.txt", 0x06, 0, 0x20, 0, true}, // hidden, system not kept
      {"data.txt", 0x08, 5, 0x20, 0, true},
      {"data.txt", 0x10, 5, 0x20, 0, true},
      {"nope.txt", 0x00, 2, 0, 0, false},
  };
  for (const Case &c : cases) {
    Folder folder([&] {
      EXPECT_EQ(ByName(0x4301, c.PATH, c.CX), c.ERROR) << c.PATH << c.CX;
      if (c.ERROR == 2)
        return;
      Y_REGS r{};
      EXPECT_EQ(ByName(r, 0x4300, c.PATH), 0);
      EXPECT_EQ(r.CX, c.AFTER) << c.PATH << " " << c.CX;
      Reply open = INT21(0x3D, DOS_WRITEACCESS, 0, 0, Y_PTRARG(c.PATH));
      EXPECT_EQ(open.OK ? 0 : open.AX, c.WRITEOPEN) << c.PATH << " " << c.CX;
    });
    if (c.ERROR != 2) {
      mode_t write = folder.Mode(c.PATH) & 0222;
      EXPECT_EQ(c.WRITABLE ? (write & S_IWUSR) != 0 : write == 0, true)
          << c.PATH << " " << c.CX;
    }
  }
  // A directory's write bits stay, whatever its read-only bit is set to.
  Folder folder([] { EXPECT_EQ(ByName(0x4301, "empty", 0x01), 0); });
  EXPECT_NE(folder.Mode("empty") & S_IWUSR, 0u);
}

// ---- 56h --------------------------------------------------------------------

TEST(Rename, Cases) {
  struct Case {
    const char *FROM, *TO;
    UWORD ERROR;
    const char *GONE, *MADE; // on the host, on success
  } cases[] = {
      {"data.txt", "new.txt", 0, "data.txt", "NEW.TXT"},
      {"data.txt", "sub\\moved.txt", 0, "data.txt", "sub/MOVED.TXT"},
      {"sub\\inner.txt", "/up.txt", 0, "sub/inner.txt", "UP.TXT"},
      {"LON~KJ64.TEX", "short", 0, "long file name.text", "SHORT"},
      {"ro.txt", "ro2.txt", 0, "ro.txt", "RO2.TXT"},
      {"sub", "renamed", 0, "sub", "RENAMED/inner.txt"},
      {"sub", "empty\\sub", 5, nullptr, nullptr}, // a directory stays put
      {"data.txt", "ro.txt", 5, nullptr, nullptr},
      {"data.txt", "DATA.TXT", 5, nullptr, nullptr},
      {"data.txt", "NUL", 5, nullptr, nullptr},
      {"NUL", "x", 5, nullptr, nullptr},
      {"nope.txt", "x", 2, nullptr, nullptr},
      {"nosuch\\a", "x", 3, nullptr, nullptr},
      {"data.txt", "nosuch\\x", 3, nullptr, nullptr},
      {"data.txt", "Z:\\x", 17, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    Folder folder(
        [&] { EXPECT_EQ(ByName(0x5600, c.FROM, 0, c.TO), c.ERROR) << c.TO; });
    if (c.ERROR) {
      EXPECT_TRUE(folder.Has("data.txt") && folder.Has("sub/inner.txt"))
          << c.FROM << " " << c.TO;
    } else {
      EXPECT_FALSE(folder.Has(c.GONE)) << c.FROM;
      EXPECT_TRUE(folder.Has(c.MADE)) << c.FROM;
    }
  }
}

// ---- Host failures ----------------------------------------------------------

// The host's refusals come back as DOS errors; a critical one is put to
// INT 24h first, which (with no handler) answers fail: 83.
TEST(HostFailures, AreDosErrors) {
  struct Case {
    UWORD AX;
    const char *PATH, *OTHER;
    PC_OP OP;
    int ERRNO;
    UWORD ERROR;
    const char *STAYS; // on the host
  } cases[] = {
      {0x3900, "new", nullptr, PC_OP::MKDIR, EACCES, 5, nullptr},
      {0x3900, "new", nullptr, PC_OP::MKDIR, ENOSPC, 39, nullptr},
      {0x3A00, "empty", nullptr, PC_OP::RMDIR, EBUSY, 5, "empty"},
      {0x4100, "data.txt", nullptr, PC_OP::UNLINK, EIO, 83, "data.txt"},
      {0x4100, "data.txt", nullptr, PC_OP::UNLINK, EROFS, 83, "data.txt"},
      {0x4301, "data.txt", nullptr, PC_OP::ATTRIBUTE, EPERM, 5, "data.txt"},
      {0x5600, "data.txt", "new", PC_OP::RENAME, EXDEV, 17, "data.txt"},
      {0x4300, "data.txt", nullptr, PC_OP::STAT, EIO, 83, "data.txt"},
  };
  for (const Case &c : cases) {
    Folder folder([&] {
      PC_INJECT({c.OP, c.ERRNO});
      EXPECT_EQ(ByName(c.AX, c.PATH, 0x01, c.OTHER), c.ERROR) << c.AX;
      EXPECT_EQ(PC_PENDINGFAULTS(), 0u) << c.AX;
    });
    EXPECT_FALSE(folder.Has("new")) << c.AX;
    if (c.STAYS) {
      EXPECT_TRUE(folder.Has(c.STAYS)) << c.AX;
    }
  }
}

// ---- 57h --------------------------------------------------------------------

UWORD DosDate(int year, int month, int day) {
  return UWORD(((year - 1980) << 9) | (month << 5) | day);
}
UWORD DosTime(int hours, int minutes, int seconds) {
  return UWORD((hours << 11) | (minutes << 5) | (seconds / 2));
}

TEST(FileTime, GetAndSetThroughAHandle) {
  ytest::TempDir stamped;
  struct Case {
    UWORD AX;
    bool OPENFILE; // BX: the file opened, else handle 99
    UWORD CX, DX;  // in for 5701h, out for 5700h
    UWORD ERROR;
  } cases[] = {
      {0x5700, true, DosTime(12, 0, 58), DosDate(2000, 2, 29), 0},
      {0x5701, true, DosTime(23, 59, 58), DosDate(1999, 12, 31), 0},
      {0x5700, true, DosTime(23, 59, 58), DosDate(1999, 12, 31), 0},
      {0x5701, true, DosTime(0, 0, 0), DosDate(2107, 12, 31), 0},
      {0x5700, true, DosTime(0, 0, 0), DosDate(2107, 12, 31), 0},
      {0x5700, false, 0, 0, 6},
      {0x5701, false, 0, 0, 6},
      {0x5702, true, 0, 0, 1},
  };
  Folder folder([&] {
    struct timespec times[2] = {{951825658, 0}, {951825658, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "ro.txt", times, 0), 0);
    Reply open = INT21(0x3D, DOS_READACCESS, 0, 0, Y_PTRARG("ro.txt"));
    ASSERT_TRUE(open.OK);
    for (const Case &c : cases) {
      Y_REGS r{};
      r.AX = c.AX;
      r.BX = c.OPENFILE ? open.AX : 99;
      r.CX = c.AX == 0x5701 ? c.CX : 0xEEEE;
      r.DX = c.AX == 0x5701 ? c.DX : 0xEEEE;
      EXPECT_EQ(CALL(r), c.ERROR) << c.AX << " " << c.CX;
      if (c.AX == 0x5700 && !c.ERROR) {
        EXPECT_EQ(r.CX, c.CX);
        EXPECT_EQ(r.DX, c.DX);
      }
    }
  });
  struct stat st {};
  ASSERT_EQ(::stat((folder.C / "ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 4354732800); // 2107-12-31 00:00:00, UTC
}

} // namespace
