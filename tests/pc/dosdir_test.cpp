// The directory search and the disk functions over host directories, seen
// by a program: find first and next, the disk transfer address, free space,
// device parameters, the drive map and volume labels.
#include "doscall.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace doscall;

namespace {

namespace fs = std::filesystem;

// Both find calls return this code: find first when nothing matches, find next when a search is
// used up.
constexpr UWORD NOMOREFILES = 18;

// One delivered entry, copied out of the find data, so it stays valid when the next find call
// overwrites that buffer.
struct Found {
  std::string NAME;
  UBYTE ATTR;
  UWORD TIME, DATE;
  ULONG SIZE;
};

// Decodes find data: the attribute at byte 21, time at 22, date at 24, size as two words at 26 and
// 28 with the low word first, and the zero-terminated name at 30. Size bytes 04 00 00 00 give 4.
Found FROMDTA(const UBYTE *dta) {
  auto word = [&](int at) { return UWORD(dta[at] | (dta[at + 1] << 8)); };
  return {reinterpret_cast<const char *>(dta + 30), dta[21], word(22), word(24),
          ULONG(word(26)) | (ULONG(word(28)) << 16)};
}

// DOS keeps the address and not a copy, so the buffer has to live as long as find calls go through
// it.
void SetDta(UBYTE *dta) {
  Y_REGS r{};
  r.AX = 0x1A00;
  r.DX = Y_PTRARG(dta);
  r.DS = PC_DS();
  ASSERT_EQ(CALL(r), 0);
}

// The entry lands in the current disk transfer area, so that address has to be set before the
// call, unless the default one in the program prefix is meant.
UWORD FindFirst(const char *pattern, UWORD mask) {
  Y_REGS r{};
  r.AX = 0x4E00;
  r.CX = mask;
  r.DX = Y_PTRARG(pattern);
  return CALL(r);
}

// Takes no pattern: the search that goes on is the one whose find data is at the current transfer
// address. Changing the address with SetDta therefore changes the search.
UWORD FindNext() {
  Y_REGS r{};
  r.AX = 0x4F00;
  return CALL(r);
}

// Every entry that a search delivers, or the error of its find first.
std::vector<Found> Search(const char *pattern, UWORD mask,
                          UWORD *error = nullptr) {
  // 43 bytes are the 30 before the name plus 13 for the longest name: 8 characters, a dot, 3
  // characters and the zero.
  UBYTE dta[43];
  SetDta(dta);
  std::vector<Found> found;
  UWORD e = FindFirst(pattern, mask);
  // Written before the early return, so a caller sees 0 after a successful search as well as the
  // code of a failed one.
  if (error)
    *error = e;
  if (e)
    return found;
  // Each entry is copied before FindNext runs, since that call fills the same buffer again.
  for (; e == 0; e = FindNext())
    found.push_back(FROMDTA(dta));
  EXPECT_EQ(e, NOMOREFILES) << pattern;
  EXPECT_EQ(FindNext(), NOMOREFILES) << pattern; // and so on after the end
  return found;
}

// Keeps the order of delivery, so comparing the result with a list checks the order too.
std::vector<std::string> Names(const std::vector<Found> &found) {
  std::vector<std::string> names;
  for (const Found &f : found)
    names.push_back(f.NAME);
  return names;
}

// 0 or the error; the registers as DOS left them in `r`.
UWORD Ioctl(UBYTE subfunction, UBYTE drive, Y_REGS &r, UWORD cx = 0,
            void *block = nullptr) {
  // Starting from zeroed registers keeps the answer of an earlier call from passing for the answer
  // of this one.
  r = {};
  r.AX = 0x4400 | subfunction;
  // Drives count from 1 for A:, so C: is 3; 0 means the current drive.
  r.BX = drive;
  r.CX = cx;
  r.DX = Y_PTRARG(block);
  return CALL(r);
}

// Lives in `cwd`, with host times read as UTC.
ytest::LifeOptions Options(const std::string &cwd,
                           std::map<std::string, std::string> env = {}) {
  // Set last, so it wins over a TZ in `env`. The expected DOS times are written in UTC and would
  // shift in another zone.
  env["TZ"] = "UTC";
  return INDIR(cwd, std::move(env));
}

// Sets access and modification time alike; a symbolic link is stamped itself, not its target.
void Stamp(const std::string &path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Packs the year since 1980 above 4 bits of month and 5 of day: 2000-02-29 is 20 << 9 | 2 << 5 |
// 29 = 0x285D. Seven bits of year end at 2107.
UWORD DosDate(int year, int month, int day) {
  return UWORD(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are stored halved, so 12:00:58 is 12 << 11 | 29 = 0x601D, and an odd second reads back
// one lower.
UWORD DosTime(int hours, int minutes, int seconds) {
  return UWORD((hours << 11) | (minutes << 5) | (seconds / 2));
}

// Gives each test a fresh host directory that its lives see as the root of C:. The tests compare
// whole listings, so an entry added in SetUp has to be added to their expected names and counts
// too.
class DosDir : public ::testing::Test {
protected:
  void SetUp() override {
    ytest::WriteFile(C / "data.txt", "data");
    ytest::WriteFile(C / "Long Name.text", "long");
    ytest::WriteFile(C / "ro.txt", "ro");
    // The leading dot is what makes the entry hidden; its attribute is then 0x22, and its DOS name
    // a shortened one.
    ytest::WriteFile(C / ".hidden", "hidden");
    ytest::WriteFile(C / "old.txt", "");
    ytest::WriteFile(C / "future.txt", "");
    fs::create_directory(C / "sub");
    ytest::WriteFile(C / "sub/inner.txt", "inner");
    ytest::WriteFile(C / "big.dat", "");
    // 5 GiB does not fit the 32-bit size field, so the listing has to show a capped size.
    fs::resize_file(C / "big.dat", 5ull << 30);
    // A fifo is listed with the system attribute 0x04, so only masks with that bit deliver it.
    ASSERT_EQ(::mkfifo((C / "pipe").c_str(), 0666), 0);
    // The link's target does not exist, and no listing below expects a GONE.
    fs::create_symlink(C / "nowhere", C / "gone");
    ::chmod((C / "ro.txt").c_str(), 0444);
    // The stamps come after all the writing, which would set the modification times anew. The 1975
    // and 2200 dates lie outside the DOS range and are expected at its nearest end.
    Stamp(C / "data.txt", 951825658);    // 2000-02-29 12:00:58
    Stamp(C / "old.txt", 157766400);     // 1975-01-01
    Stamp(C / "ro.txt", 332516710);      // 1980-07-15 13:45:10
    Stamp(C / "future.txt", 7258118400); // 2200-01-01
  }

  // Runs `body` as a program in the fixture's directory; an exit code other than 0 fails the test
  // and shows what the life wrote to its error output.
  void Life(const std::function<void()> &body,
            std::map<std::string, std::string> env = {}) {
    ytest::LifeResult r = LIVE(body, Options(C.path(), std::move(env)));
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }

  ytest::TempDir C;
};

// ---- Find first and find next -----------------------------------------------

TEST_F(DosDir, ListsARootInByteOrderOfTheHostNames) {
  // Upper case sorts before lower case and the dot before both, so .hidden and "Long Name.text"
  // precede big.dat although their DOS names would not. A date of 0 marks an entry whose time is
  // that of the test run and is not compared.
  const std::vector<Found> expected = {
      {"HID~I9SD", 0x22, 0, 0, 6},
      {"LON~E9MP.TEX", 0x20, 0, 0, 4},
      {"BIG.DAT", 0x20, 0, 0, 0x7FFFFFFF}, // as much as a program sees
      {"DATA.TXT", 0x20, DosTime(12, 0, 58), DosDate(2000, 2, 29), 4},
      {"FUTURE.TXT", 0x20, DosTime(23, 59, 58), DosDate(2107, 12, 31), 0},
      {"OLD.TXT", 0x20, DosTime(0, 0, 0), DosDate(1980, 1, 1), 0},
      {"PIPE", 0x04, 0, 0, 0},
      {"RO.TXT", 0x21, DosTime(13, 45, 10), DosDate(1980, 7, 15), 2},
      {"SUB", 0x10, 0, 0, 0},
  };
  Life([&] {
    // 0x16 asks for hidden (0x02), system (0x04) and directory (0x10) entries besides the plain
    // files.
    std::vector<Found> found = Search("*.*", 0x16);
    ASSERT_EQ(Names(found), Names(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].ATTR, expected[i].ATTR) << found[i].NAME;
      EXPECT_EQ(found[i].SIZE, expected[i].SIZE) << found[i].NAME;
      if (expected[i].DATE) {
        EXPECT_EQ(found[i].DATE, expected[i].DATE) << found[i].NAME;
        EXPECT_EQ(found[i].TIME, expected[i].TIME) << found[i].NAME;
      }
    }
  });
}

TEST_F(DosDir, TheAttributeMaskSelectsAsDosDoes) {
  // Files that every mask in the table delivers. RO.TXT is among them: read-only does not keep a
  // file out of a search.
  const std::vector<std::string> plain = {"LON~E9MP.TEX", "BIG.DAT", "DATA.TXT",
                                          "FUTURE.TXT",   "OLD.TXT", "RO.TXT"};
  struct Case {
    UWORD MASK;
    std::vector<std::string> EXTRA; // besides the plain files, in order
  } cases[] = {
      {0x00, {}},           {0x01, {}},       {0x20, {}},
      {0x02, {"HID~I9SD"}}, {0x04, {"PIPE"}}, {0x10, {"SUB"}},
  };
  Life([&] {
    for (const Case &c : cases) {
      std::vector<std::string> names = Names(Search("*.*", c.MASK));
      std::vector<std::string> extra;
      // Leaves what the mask added, in listing order.
      std::copy_if(names.begin(), names.end(), std::back_inserter(extra),
                   [&](const std::string &n) {
                     return std::find(plain.begin(), plain.end(), n) ==
                            plain.end();
                   });
      EXPECT_EQ(extra, c.EXTRA) << c.MASK;
      // A missing plain file would not show in `extra`; the total catches it.
      EXPECT_EQ(names.size(), plain.size() + c.EXTRA.size()) << c.MASK;
    }
  });
}

TEST_F(DosDir, PatternsAndPaths) {
  // A pattern without a match gives 18, a directory on the way that does not exist gives 3, and an
  // unknown drive 15. A bare "*" matches only names without an extension.
  struct Case {
    const char *PATTERN;
    UWORD MASK;
    std::vector<std::string> NAMES;
    UWORD ERROR;
  } cases[] = {
      {"*.TXT", 0, {"DATA.TXT", "FUTURE.TXT", "OLD.TXT", "RO.TXT"}, 0},
      {"d?ta.*", 0, {"DATA.TXT"}, 0},
      {"*", 0x16, {"HID~I9SD", "PIPE", "SUB"}, 0},
      {"lon~e9mp.tex", 0, {"LON~E9MP.TEX"}, 0},
      {"C:\\SUB", 0x10, {"SUB"}, 0},
      {"sub", 0, {}, NOMOREFILES}, // a directory, not asked for
      {"sub\\*.*", 0x10, {".", "..", "INNER.TXT"}, 0},
      {"sub/*.*", 0, {"INNER.TXT"}, 0},
      {"sub\\.", 0x10, {"."}, 0},
      {"sub\\..", 0x10, {".."}, 0},
      {"sub\\..\\data.*", 0, {"DATA.TXT"}, 0},
      {".", 0x10, {}, NOMOREFILES}, // a root has no "."
      {"nothing.*", 0x16, {}, NOMOREFILES},
      {"sub\\", 0x16, {}, NOMOREFILES},
      {"nope\\*.*", 0, {}, 3},
      {"..\\*.*", 0, {}, 3},
      {"Q:*.*", 0, {}, 15},
  };
  Life([&] {
    for (const Case &c : cases) {
      UWORD error = 0;
      std::vector<Found> found = Search(c.PATTERN, c.MASK, &error);
      EXPECT_EQ(error, c.ERROR ? c.ERROR : 0) << c.PATTERN;
      EXPECT_EQ(Names(found), c.NAMES) << c.PATTERN;
    }
  });
}

TEST_F(DosDir, DotEntriesAreDirectoriesWithTheirHostTimes) {
  // Creating inner.txt gave the directory the current time, so it is stamped again here.
  Stamp(C / "sub", 951825658);
  Life([&] {
    std::vector<Found> found = Search("sub\\*.*", 0x10);
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0].ATTR, 0x10);
    EXPECT_EQ(found[0].DATE, DosDate(2000, 2, 29));
    EXPECT_EQ(found[1].ATTR, 0x10);
  });
}

TEST_F(DosDir, ListedNamesOpenTheListedFiles) {
  Life([&] {
    // The mask brings in the hidden file but not PIPE, so the loop never opens the fifo.
    for (const Found &f : Search("*.*", 0x02)) {
      // Passes over BIG.DAT, whose listed size is capped and whose content would be read 64 bytes
      // at a time.
      if (f.SIZE < 100) {
        EXPECT_EQ(CONTENT(f.NAME).size(), f.SIZE) << f.NAME;
      }
    }
    EXPECT_EQ(CONTENT("HID~I9SD"), "hidden");
    EXPECT_EQ(CONTENT("LON~E9MP.TEX"), "long");
  });
}

// More entries than a 16-bit index counts: the search goes on to the last.
TEST(DosDirBig, ASearchReachesTheLastEntryOfABigDirectory) {
  // 64 entries more than 16 bits can number.
  constexpr int COUNT = 65600;
  ytest::TempDir c;
  // Six digits in each name make byte order equal to counting order, so the last entry is F165599;
  // seven characters need no shortening.
  for (int i = 0; i < COUNT; ++i)
    ytest::WriteFile(c / ("f" + std::to_string(100000 + i)), "");
  ytest::LifeResult r = LIVE(
      [&] {
        std::vector<Found> found = Search("*.*", 0);
        ASSERT_EQ(found.size(), std::size_t(COUNT));
        EXPECT_EQ(found.back().NAME, "F" + std::to_string(100000 + COUNT - 1));
      },
      Options(c.path()));
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(DosDir, SearchesInTheirOwnFindDataDoNotDisturbEachOther) {
  Life([&] {
    UBYTE first[43], second[43];
    std::vector<std::string> root, sub;
    SetDta(first);
    ASSERT_EQ(FindFirst("*.*", 0x10), 0);
    root.push_back(FROMDTA(first).NAME);
    SetDta(second);
    ASSERT_EQ(FindFirst("sub\\*.*", 0x10), 0);
    sub.push_back(FROMDTA(second).NAME);
    // Takes one step of each search in turn until neither delivers. The shorter one is asked again
    // after its end and has to go on finding nothing.
    for (bool more = true; more;) {
      more = false;
      SetDta(first);
      if (FindNext() == 0) {
        root.push_back(FROMDTA(first).NAME);
        more = true;
      }
      SetDta(second);
      if (FindNext() == 0) {
        sub.push_back(FROMDTA(second).NAME);
        more = true;
      }
    }
    EXPECT_EQ(root, Names(Search("*.*", 0x10)));
    EXPECT_EQ(sub, (std::vector<std::string>{".", "..", "INNER.TXT"}));
  });
}

TEST_F(DosDir, ASearchThatFindsClearsAx) {
  Life([] {
    UBYTE dta[43];
    SetDta(dta);
    // The order matters: 4Fh continues the "*.TXT" search of the case before it. The 7Fh in the
    // last case shows that AL is cleared along with AH.
    struct Case {
      UWORD AX;
      const char *PATTERN; // for 4Eh; null: 4Fh
    } cases[] = {{0x4E00, "*.TXT"}, {0x4F00, nullptr}, {0x4E7F, "DATA.TXT"}};
    for (const Case &c : cases) {
      Y_REGS r{};
      r.AX = c.AX;
      r.CX = 0;
      r.DX = Y_PTRARG(c.PATTERN);
      EXPECT_EQ(CALL(r), 0) << c.AX;
      EXPECT_EQ(r.AX, 0u) << c.AX;
    }
  });
}

TEST_F(DosDir, FindNextWithoutFindFirstFindsNothing) {
  Life([&] {
    // Zeroed, so that the buffer holds no trace of a search.
    UBYTE dta[43] = {};
    SetDta(dta);
    EXPECT_EQ(FindNext(), NOMOREFILES);
  });
}

TEST_F(DosDir, TheDiskTransferAddressStartsInTheProgramPrefix) {
  Life([&] {
    Y_REGS r{};
    r.AX = 0x2F00;
    ASSERT_EQ(CALL(r), 0);
    EXPECT_EQ(r.BX, Y_PTRARG(PC_REALPTR(0x1000, 0x80)));
    EXPECT_EQ(r.ES, 0x1000u);
    // No address has been set yet, so the entry has to appear in the default area, 80h bytes into
    // the prefix.
    ASSERT_EQ(FindFirst("data.txt", 0), 0);
    EXPECT_EQ(FROMDTA(Y_ARGPTR<UBYTE>(r.BX)).NAME, "DATA.TXT");
    UBYTE mine[43];
    SetDta(mine);
    r = {};
    r.AX = 0x2F00;
    ASSERT_EQ(CALL(r), 0);
    EXPECT_EQ(r.BX, Y_PTRARG(mine));
    // ES returns the segment that SetDta passed in DS.
    EXPECT_EQ(r.ES, PC_DS());
  });
}

TEST_F(DosDir, VolumeLabelsComeFromTheSetting) {
  Life(
      [&] {
        // The label is put in upper case and split after eight characters like a file name: "Karvo
        // Disk1" becomes "KARVO DI" and "SK1".
        EXPECT_EQ(Names(Search("*.*", 0x08)),
                  std::vector<std::string>{"KARVO DI.SK1"});
        // With all kinds asked for, the label comes before the files; the mask 0 below leaves it
        // out.
        std::vector<Found> all = Search("*.*", 0x1E);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0].NAME, "KARVO DI.SK1");
        EXPECT_EQ(all[0].ATTR, 0x08);
        EXPECT_EQ(Names(Search("*.*", 0)).size(), 6u);
        UWORD error = 0;
        // Only a root has a label, so the same mask finds nothing in a subdirectory.
        Search("sub\\*.*", 0x08, &error);
        EXPECT_EQ(error, NOMOREFILES);
        Search("Z:\\*.*", 0x08, &error);
        EXPECT_EQ(error, NOMOREFILES); // Z: has none
      },
      {{"YPC_LABELS", "C=Karvo Disk1"}});
}

// ---- Disks ------------------------------------------------------------------

TEST_F(DosDir, FreeSpaceFitsDosWords) {
  struct statvfs host {};
  ASSERT_EQ(::statvfs(C.path().c_str(), &host), 0);
  unsigned long long hostTotal = 1ull * host.f_blocks * host.f_frsize;
  Life([&] {
    Y_REGS r{};
    r.AX = 0x3600;
    r.DX = 0;
    ASSERT_EQ(CALL(r), 0);
    // AX is sectors per cluster, CX bytes per sector, DX all clusters and BX the free ones. The
    // largest answer, 64 * 512 * 65535 = 2147450880, still fits a signed 32-bit number.
    unsigned long long cluster = r.AX * r.CX;
    EXPECT_EQ(r.CX, 512u);
    // A power of two shares no bit with the number below it.
    EXPECT_TRUE(r.AX >= 1 && r.AX <= 64 && (r.AX & (r.AX - 1)) == 0) << r.AX;
    EXPECT_LE(r.BX, r.DX);
    EXPECT_LE(cluster * r.DX, 0x7FFFFFFFull);
    EXPECT_LE(cluster * r.DX, hostTotal);
    // Below the limit of the word, one cluster more would have to exceed the host's total; at
    // 0xFFFF the disk may be larger than DOS can tell.
    if (r.DX < 0xFFFF) { // the whole disk, to a cluster
      EXPECT_GT(cluster * (r.DX + 1), hostTotal);
    }
    r = {};
    r.AX = 0x3600;
    r.DX = 17; // Q:
    ASSERT_EQ(CALL(r), 0);
    // This function reports a bad drive in AX and leaves carry clear, which is why CALL returned
    // 0.
    EXPECT_EQ(r.AX, 0xFFFFu);
  });
}

TEST_F(DosDir, DriveIoctls) {
  ytest::TempDir a;
  ytest::WriteFile(a / "x.txt", "on a diskette");
  // One drive asked under one set of settings. MAP is the letter a shared diskette drive goes by
  // now: asking for B: (2) while it is known as A: answers 1. It is 0 for a drive with a single
  // letter.
  struct Case {
    const char *WHAT;
    std::map<std::string, std::string> ENV;
    UBYTE DRIVE;
    UWORD MAPERROR; // 440Eh
    UBYTE MAP;
    UBYTE TYPE;     // 440Dh, or 0 when it fails
    bool REMOVABLE; // 440Dh and 4408h
  } cases[] = {
      {"C: is a fixed disk", {}, 3, 0, 0, 5, false},
      {"the current drive", {}, 0, 0, 0, 5, false},
      {"no drive A:", {}, 1, 15, 0, 0, false},
      {"a drive of YPC_DRIVES",
       {{"YPC_DRIVES", "A=" + a.path()}},
       1,
       0,
       0,
       5,
       false},
      {"a diskette known as A:",
       {{"YPC_DRIVES", "A=" + a.path()}, {"YPC_FLOPPY", "A"}},
       2,
       0,
       1,
       7,
       true},
      {"a diskette known as B:",
       {{"YPC_DRIVES", "A=" + a.path()}, {"YPC_FLOPPY", "b"}},
       1,
       0,
       2,
       7,
       true},
      {"no drive map", {{"YPC_DRIVEMAP", "off"}}, 3, 1, 0, 5, false},
      {"no drive map, no drive", {{"YPC_DRIVEMAP", "off"}}, 5, 1, 0, 0, false},
  };
  for (const Case &c : cases) {
    Life(
        [&] {
          Y_REGS r{};
          EXPECT_EQ(Ioctl(0x0E, c.DRIVE, r), c.MAPERROR) << c.WHAT;
          // AL holds a map only when the call succeeds.
          if (c.MAPERROR == 0) {
            EXPECT_EQ(r.AX & 0xFF, c.MAP) << c.WHAT;
          }
          UBYTE block[64];
          // The filler shows how far DOS writes: byte 26h must still be 0xEE afterwards.
          std::fill(std::begin(block), std::end(block), 0xEE);
          UWORD error = Ioctl(0x0D, c.DRIVE, r, 0x0860, block);
          EXPECT_EQ(error, c.TYPE ? 0 : 15) << c.WHAT;
          if (c.TYPE) {
            EXPECT_EQ(block[1], c.TYPE) << c.WHAT;
            // Bit 0 set means the medium cannot be removed.
            EXPECT_EQ(block[2] & 1, c.REMOVABLE ? 0 : 1) << c.WHAT;
            EXPECT_EQ(block[7] | (block[8] << 8), 512) << c.WHAT;
            EXPECT_EQ(block[0x26], 0xEE) << c.WHAT; // the block ends there
            // Another request code on the same existing drive is refused as an invalid function.
            EXPECT_EQ(Ioctl(0x0D, c.DRIVE, r, 0x0840, block), 1) << c.WHAT;
          }
          EXPECT_EQ(Ioctl(0x09, c.DRIVE, r), c.TYPE ? 0 : 15) << c.WHAT;
          if (c.TYPE) {
            EXPECT_EQ(r.DX, 0x0802u) << c.WHAT; // local, as 440Dh tells
            EXPECT_EQ(r.AX, 0x0300u) << c.WHAT; // as MS-DOS leaves it
          }
          EXPECT_EQ(Ioctl(0x08, c.DRIVE, r), c.TYPE ? 0 : 15) << c.WHAT;
          if (c.TYPE) {
            // Here too 1 stands for fixed and 0 for removable.
            EXPECT_EQ(r.AX, c.REMOVABLE ? 0u : 1u) << c.WHAT;
          }
        },
        c.ENV);
  }
}

TEST_F(DosDir, BothLettersOfADisketteDriveReachIt) {
  ytest::TempDir a;
  ytest::WriteFile(a / "x.txt", "on a diskette");
  Life(
      [&] {
        EXPECT_EQ(CONTENT("A:X.TXT"), "on a diskette");
        EXPECT_EQ(CONTENT("B:\\x.txt"), "on a diskette");
      },
      {{"YPC_DRIVES", "A=" + a.path()}, {"YPC_FLOPPY", "A"}});
}

TEST_F(DosDir, MalformedSettingsStopTheRun) {
  // The labels name a drive that is not there, run to 12 characters where 11 fit, hold a wildcard
  // or begin with a space. The last YPC_FLOPPY case fails because A: and B: are both drives of
  // their own.
  struct Case {
    std::map<std::string, std::string> ENV;
    const char *BLAMED; // the setting that the message names
  } cases[] = {
      {{{"YPC_LABELS", "Q=DISK"}}, "YPC_LABELS"},
      {{{"YPC_LABELS", "C=TWELVE CHARS"}}, "YPC_LABELS"},
      {{{"YPC_LABELS", "C=a*b"}}, "YPC_LABELS"},
      {{{"YPC_LABELS", "C= LEADING"}}, "YPC_LABELS"},
      {{{"YPC_FLOPPY", "C"}}, "YPC_FLOPPY"},
      {{{"YPC_FLOPPY", "A"}}, "YPC_FLOPPY"}, // without a drive A:
      {{{"YPC_FLOPPY", "B"}, {"YPC_DRIVES", "A=/tmp;B=/tmp"}}, "YPC_FLOPPY"},
      {{{"YPC_DRIVEMAP", "maybe"}}, "YPC_DRIVEMAP"},
  };
  for (const Case &c : cases) {
    // Calls LIVE directly, because the fixture's Life would fail the test on the exit code 1
    // expected here.
    ytest::LifeResult r = LIVE([] {}, Options(C.path(), c.ENV));
    EXPECT_EQ(r.exitCode, 1) << c.BLAMED;
    EXPECT_NE(r.err.find(c.BLAMED), std::string::npos) << r.err;
  }
}

} // namespace
