// The directory device, file information and volume information over a host
// directory made with known names, sizes, modes and times; DOS answers that
// the host cannot produce come from a program sitting in front of DOS.
#include "filing.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using ytest::TempDir;

// ---- The host directory ---------------------------------------------------

// A host time given as local calendar time: the stand-in reads host times
// in local time, as DOS keeps them.
time_t LOCALTIME(int year, int month, int day, int hour, int minute,
                 int second) {
  // Fields left unset stay zero. tm counts years from 1900 and months from 0, so February 2000
  // goes in as 100 and 1.
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime work out whether summer time holds on that date; a fixed 0 would
  // shift summer dates by an hour where it is in use.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Sets access and modification time alike, then reads the time back: a host file system with a
// narrower range may store another value for years such as 2107, and the listings would then be
// compared with a time the file never had.
void STAMP(const std::string &path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  ASSERT_EQ(st.st_mtime, when) << path << ": the host keeps no such time";
}

// An entry of the drive's root as the host holds it and as a listing must
// describe it.
struct Entry {
  // SetUp makes no file for an entry whose host name is empty; the label comes from SETTINGS
  // instead.
  std::string HOST;  // host name; empty for the volume label
  std::string NAME;  // the DOS name
  std::size_t BYTES; // size
  mode_t MODE;       // 0 for a directory
  time_t MTIME;
  // The low byte is the DOS attribute byte with bit 0 turned round, so it is set when the entry
  // may be written. The read-only locked.dat, DOS 0x21, is 0x0520, and a plain archive file, DOS
  // 0x20, is 0x0521.
  UWORD ATTRIBUTES;
  // Seconds since 1970 with the local calendar time counted as if it were UTC, so the expected
  // numbers hold in whatever time zone the test runs.
  ULONG TIME;
};

const char LABEL[] = "WORKDISK";

// Root directory of drive C:, with the label WORKDISK.
class Drive : public filing::Filing {
protected:
  // The order matters. A file is written before chmod takes its write permission away, and a
  // directory is stamped after inner.txt is put in it, since a new entry changes the directory's
  // own modification time.
  void SetUp() override {
    for (const Entry &e : ENTRIES) {
      if (e.HOST.empty())
        continue;
      std::string path = DIR / e.HOST;
      if (e.MODE == 0) {
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        ytest::WriteFile(path + "/inner.txt", "inner");
      } else {
        ytest::WriteFile(path, std::string(e.BYTES, 'x'));
        ASSERT_EQ(::chmod(path.c_str(), e.MODE), 0);
      }
      STAMP(path, e.MTIME);
    }
    // Comes last because making each entry above changed the root's time. The label has no host
    // file of its own and is expected to show the time of the root.
    STAMP(DIR.path(), ENTRIES[0].MTIME);
  }

  // SETTINGS is handed over at this call, so a test that wants other labels or drives changes it
  // beforehand.
  template <class F> void LIVE(F body) { life(body, "", SETTINGS); }

  std::map<std::string, std::string> SETTINGS = {
      {"YPC_LABELS", std::string("C=") + LABEL}};
  // In the order of the stand-in's search: the label, then by host name.
  const std::vector<Entry> ENTRIES = {
      {"", LABEL, 0, 0, LOCALTIME(2020, 1, 2, 3, 4, 6), 0x0509, 1577934246},
      // Hidden; no 8.3 name, so an alias. An odd second counts down.
      {".profile", "PRO~JSMX", 5, 0644, LOCALTIME(2001, 1, 1, 0, 0, 1), 0x0523,
       978307200},
      // Before 1980: DOS holds it as its first second.
      {"Long File Name.text", "LON~OUNW.TEX", 0, 0644,
       LOCALTIME(1975, 6, 1, 12, 0, 0), 0x0521, 315532800},
      // A DOS stamp past the last second of the time field.
      {"future.dat", "FUTURE.DAT", 3, 0644, LOCALTIME(2107, 6, 1, 0, 0, 0),
       0x0521, 0xFFFFFFFF},
      {"locked.dat", "LOCKED.DAT", 10, 0444, LOCALTIME(1980, 1, 1, 0, 0, 0),
       0x0520, 315532800},
      {"readme.txt", "README.TXT", 1234, 0644,
       LOCALTIME(2000, 2, 29, 12, 0, 58), 0x0521, 951825658},
      {"sub", "SUB", 0, 0, LOCALTIME(2010, 5, 6, 7, 8, 10), 0x0511, 1273129690},
  };
};

// ---- Reading listings -----------------------------------------------------

struct Listed {
  INT STATUS;
  std::string NAME;
  Y_FINFREC INFO;
};

// The record and the name buffer start out zeroed, so nothing from an earlier read can show
// through when a read fails.
Listed READENTRY(HANDLE handle) {
  Listed e{};
  TEXT name[Y_DIRNAMESIZE] = {};
  e.STATUS = Y_IOW(handle, Y_IOREAD, Y_PTRARG(name), Y_PTRARG(&e.INFO));
  e.NAME = name;
  return e;
}

// Every entry up to the end; the end is read twice.
std::vector<Listed> READALL(HANDLE handle) {
  // Whatever non-zero status comes first ends the loop. The read after it must give Y_EEOF, so a
  // lasting error is not taken for the end of the listing.
  std::vector<Listed> entries;
  for (Listed e = READENTRY(handle); e.STATUS == 0; e = READENTRY(handle))
    entries.push_back(e);
  EXPECT_EQ(READENTRY(handle).STATUS, Y_EEOF);
  return entries;
}

std::vector<std::string> NAMES(const std::vector<Listed> &entries) {
  std::vector<std::string> names;
  for (const Listed &e : entries)
    names.push_back(e.NAME);
  return names;
}

// The open must succeed even for a pattern that matches nothing; such a listing is simply empty.
std::vector<std::string> LISTNAMES(const TEXT *name) {
  HANDLE handle = 0;
  EXPECT_EQ(Y_OPEN(&handle, name, Y_OMDIR), 0) << name;
  std::vector<std::string> names = NAMES(READALL(handle));
  EXPECT_EQ(Y_CLOSE(handle), 0);
  return names;
}

void EXPECTDESCRIBES(const Y_FINFREC &info, const Entry &e) {
  EXPECT_EQ(info.KIND, 2) << e.NAME;
  EXPECT_EQ(info.ATTRIBUTES, e.ATTRIBUTES) << e.NAME;
  EXPECT_EQ(info.SIZE, static_cast<LONG>(e.BYTES)) << e.NAME;
  EXPECT_EQ(info.TIME, e.TIME) << e.NAME;
}

TEST_F(Drive, ListingsThroughFilAndDflDescribeEveryEntryThenEnd) {
  LIVE([&] {
    // Three ways to the same listing: a directory name opened with Y_OMDIR, the device alone, and
    // the device in lower case with a pattern that matches everything. The device names need no
    // mode flag.
    struct Route {
      const TEXT *NAME;
      UWORD MODE;
    } routes[] = {{"C:\\", Y_OMDIR}, {"DFL:", 0}, {"dfl:*.*", 0}};
    for (const Route &route : routes) {
      HANDLE handle = 0;
      ASSERT_EQ(Y_OPEN(&handle, route.NAME, route.MODE), 0) << route.NAME;
      std::vector<Listed> entries = READALL(handle);
      // Must hold before the loop, which uses one index for both vectors.
      ASSERT_EQ(entries.size(), ENTRIES.size()) << route.NAME;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].NAME, ENTRIES[i].NAME) << route.NAME;
        EXPECTDESCRIBES(entries[i].INFO, ENTRIES[i]);
      }
      EXPECT_EQ(READENTRY(handle).STATUS, Y_EEOF);
      EXPECT_EQ(Y_CLOSE(handle), 0);
    }
  });
}

TEST_F(Drive, ADirectoryNameListsItselfAndWithABackslashItsEntries) {
  LIVE([] {
    using Names = std::vector<std::string>;
    // Without the backslash SUB is an entry searched for in the root. With it the search goes
    // inside, where DOS also reports the dot entries.
    EXPECT_EQ(LISTNAMES("SUB"), Names{"SUB"});
    EXPECT_EQ(LISTNAMES("SUB\\"), (Names{".", "..", "INNER.TXT"}));
    EXPECT_EQ(LISTNAMES("*.DAT"), (Names{"FUTURE.DAT", "LOCKED.DAT"}));
    EXPECT_EQ(LISTNAMES("NOSUCH.*"), Names{});
  });
}

TEST_F(Drive, AReadWithoutARecordDeliversTheNameOnly) {
  LIVE([] {
    HANDLE handle = 0;
    ASSERT_EQ(Y_OPEN(&handle, "README.TXT", Y_OMDIR), 0);
    TEXT name[Y_DIRNAMESIZE] = {};
    // The last argument is the address of the record, and zero means that none is wanted.
    EXPECT_EQ(Y_IOW(handle, Y_IOREAD, Y_PTRARG(name), 0), 0);
    EXPECT_STREQ(name, "README.TXT");
    EXPECT_EQ(Y_IOW(handle, Y_IOREAD, Y_PTRARG(name), 0), Y_EEOF);
    Y_CLOSE(handle);
  });
}

TEST_F(Drive, AFailedOpenReturnsTheErrorAndKeepsNothing) {
  LIVE([] {
    // A missing directory, a missing drive, a name part over eight characters and an unknown file
    // system each have their own error. A pattern without a match, by contrast, opens well and
    // reads as empty.
    struct Case {
      const TEXT *NAME;
      INT RESULT;
    } cases[] = {
        {"NODIR\\*.*", Y_ENODIR},
        {"Q:\\*.*", Y_ENODEV},
        {"ABCDEFGHI.TXT", Y_EBADNAME},
        {"NET::X", Y_ENOFS},
    };
    for (const Case &c : cases) {
      // The block count before and after shows that a refused open gives back what it allocated,
      // and the odd handle value shows that the caller's variable is not written.
      INT blocks = Y_ALLCNT();
      HANDLE handle = 0x1234;
      EXPECT_EQ(Y_OPEN(&handle, c.NAME, Y_OMDIR), c.RESULT) << c.NAME;
      EXPECT_EQ(handle, 0x1234) << c.NAME;
      EXPECT_EQ(Y_ALLCNT(), blocks) << c.NAME;
    }
  });
}

// Handles, file information and the caller's own disk transfer address do
// not disturb one another.
TEST_F(Drive, InterleavedSearchesKeepTheirPlacesAndTheCallersTransferArea) {
  LIVE([&] {
    // Function 1Ah makes this the current transfer area, where DOS puts its find data. The fill of
    // 0xCC shows up a single stray byte if a search writes here instead of into an area of its
    // own.
    UBYTE own[64];
    std::fill(own, own + sizeof own, 0xCC);
    Y_REGS r{};
    r.DX = Y_PTRARG(own);
    Y_DOSCALL(0x1A, r);
    HANDLE root = 0, sub = 0;
    ASSERT_EQ(Y_OPEN(&root, "C:\\", Y_OMDIR), 0);
    ASSERT_EQ(Y_OPEN(&sub, "SUB\\", Y_OMDIR), 0);
    std::vector<std::string> rootNames, subNames;
    Y_FINFREC info{};
    // Eight rounds take both searches past their ends, at seven entries for the root and three for
    // SUB. The Y_FINFO call in each round runs another DOS search between the reads.
    for (int i = 0; i < 8; ++i) {
      Listed a = READENTRY(root), b = READENTRY(sub);
      if (a.STATUS == 0)
        rootNames.push_back(a.NAME);
      if (b.STATUS == 0)
        subNames.push_back(b.NAME);
      EXPECT_EQ(Y_FINFO("README.TXT", &info), 0);
    }
    EXPECT_EQ(rootNames.size(), ENTRIES.size());
    EXPECT_EQ(subNames, (std::vector<std::string>{".", "..", "INNER.TXT"}));
    // Function 2Fh returns the current transfer area, which must be the caller's again after all
    // the searches.
    r = {};
    Y_DOSCALL(0x2F, r);
    EXPECT_EQ(Y_ARGPTR<UBYTE>(r.BX), own);
    EXPECT_TRUE(
        std::all_of(own, own + sizeof own, [](UBYTE b) { return b == 0xCC; }));
    Y_CLOSE(root);
    Y_CLOSE(sub);
  });
}

// ---- A program in front of DOS --------------------------------------------

// Sits on INT 21h as a resident program would: every call reaches DOS, and
// AFTER may change DOS's answer, knowing what was asked.

PC_ISR DOSENTRY;
// Called after every DOS call once INFRONT is installed, so it has to pick out the functions it
// means to change and leave the rest alone.
std::function<void(const Y_REGS &asked, PC_FRAME *answer)> AFTER;

// The registers are copied first because DOS puts its answer in the same frame, overwriting the
// function number that AFTER needs.
void INFRONT(PC_FRAME *frame) {
  Y_REGS asked = frame->REGS;
  DOSENTRY(frame);
  AFTER(asked, frame);
}

// Function 35h fetches the present INT 21h handler and 25h installs INFRONT. DOSENTRY and AFTER
// are set before that, as the next DOS call already uses both. Call it once while INFRONT is in
// place: a second call would fetch INFRONT itself as DOSENTRY, and it would then call itself
// without end.
void INTERPOSE(std::function<void(const Y_REGS &, PC_FRAME *)> after) {
  Y_REGS r{};
  r.AX = 0x21;
  Y_DOSCALL(0x35, r);
  DOSENTRY = reinterpret_cast<PC_ISR>(r.BX);
  AFTER = std::move(after);
  r = {};
  r.AX = 0x21;
  r.DX = reinterpret_cast<Y_ARG>(&INFRONT);
  Y_DOSCALL(0x25, r);
}

// DOS takes its function number in AH, the high byte of AX.
UBYTE FUNCTIONOF(const Y_REGS &r) { return static_cast<UBYTE>(r.AX >> 8); }
bool SUCCEEDED(const PC_FRAME *f) { return !(f->FLAGS & PC_CF); }
// DOS reports failure by setting the carry flag, with the error code in AX.
void DOSFAILS(PC_FRAME *f, UWORD error) {
  f->REGS.AX = error;
  f->FLAGS |= PC_CF;
}

// Goes straight to DOSENTRY, not through INT 21h, so that a query made from within AFTER does not
// come back to AFTER.
UBYTE *CURRENTDTA() {
  Y_REGS regs{};
  PC_FRAME f{regs, 0};
  f.REGS.AX = 0x2F00;
  DOSENTRY(&f);
  return Y_ARGPTR<UBYTE>(f.REGS.BX);
}

// Low byte first, as DOS lays out words in memory, and byte by byte so that p may be an odd
// address.
void PUTWORD(UBYTE *p, UWORD v) {
  p[0] = static_cast<UBYTE>(v);
  p[1] = static_cast<UBYTE>(v >> 8);
}

TEST_F(Drive, AFindNextThatFailsLeavesItsErrorForEveryRead) {
  LIVE([] {
    INTERPOSE([](const Y_REGS &asked, PC_FRAME *f) {
      // Only find next, 4Fh, is made to fail. Find first still works, so one entry is delivered
      // before the error shows.
      if (FUNCTIONOF(asked) == 0x4F)
        DOSFAILS(f, 31); // general failure
    });
    HANDLE handle = 0;
    ASSERT_EQ(Y_OPEN(&handle, "DFL:", 0), 0);
    EXPECT_EQ(READENTRY(handle).STATUS, 0);
    EXPECT_EQ(READENTRY(handle).STATUS, Y_ELOCKED);
    EXPECT_EQ(READENTRY(handle).STATUS, Y_ELOCKED);
    Y_CLOSE(handle);
  });
}

// ---- File information -----------------------------------------------------

TEST_F(Drive, FileInformationDescribesEachEntryAsTheHostHasIt) {
  LIVE([&] {
    // The names are the DOS names, so the label and the made-up aliases must be found as well as
    // the plain files.
    for (const Entry &e : ENTRIES) {
      Y_FINFREC info{};
      ASSERT_EQ(Y_FINFO(e.NAME.c_str(), &info), 0) << e.NAME;
      EXPECTDESCRIBES(info, e);
    }
    Y_FINFREC info{};
    // A pattern in lower case describes the entry it matches, here README.TXT, which is
    // ENTRIES[5].
    ASSERT_EQ(Y_FINFO("read*.t?t", &info), 0);
    EXPECTDESCRIBES(info, ENTRIES[5]);
  });
}

TEST_F(Drive, FileInformationOfNothingFailsAndLeavesTheRecord) {
  LIVE([] {
    struct Case {
      const TEXT *NAME;
      INT RESULT;
    } cases[] = {
        {"NOSUCH.TXT", Y_ENOFILE}, {"SUB\\NOSUCH", Y_ENOFILE},
        {"NODIR\\X", Y_ENODIR},    {"Q:X", Y_ENODEV},
        {"X.ABCD", Y_EBADNAME},
    };
    for (const Case &c : cases) {
      // The sevens must survive: on failure the record is not written at all, unlike that of
      // Y_DINFO, which is partly filled.
      Y_FINFREC info{7, 7, 7, 7};
      EXPECT_EQ(Y_FINFO(c.NAME, &info), c.RESULT) << c.NAME;
      EXPECT_EQ(info.KIND, 7);
      EXPECT_EQ(info.ATTRIBUTES, 7);
      EXPECT_EQ(info.SIZE, 7);
      EXPECT_EQ(info.TIME, 7u);
    }
  });
}

// DOS find data of every sort, put in place of what DOS found.
TEST_F(Drive, FileInformationTurnsDosAttributesAndStampsIntoTheRecord) {
  // Only the low six attribute bits count and bit 0 is turned round: 0x3F gives 0x3E and 0xC0
  // gives 0x01, each under 0x05. Seconds are in units of two, so 2106-02-07 06:28 with 7 is
  // 06:28:14, or 0xFFFFFFFE. With 8 the time would reach 2 to the power 32 and is held at
  // 0xFFFFFFFF. A date or time that does not exist gives 0.
  struct Case {
    UBYTE ATTR;
    int YEAR, MONTH, DAY, HOUR, MINUTE, TWOSECONDS;
    UWORD ATTRIBUTES;
    ULONG TIME;
  } cases[] = {
      {0x21, 1980, 1, 1, 0, 0, 0, 0x0520, 315532800},
      {0x20, 1980, 7, 15, 13, 45, 5, 0x0521, 332516710},
      {0x00, 2000, 2, 29, 12, 0, 29, 0x0501, 951825658},
      {0x10, 2000, 2, 29, 12, 0, 29, 0x0511, 951825658},
      {0x3F, 2000, 2, 29, 12, 0, 29, 0x053E, 951825658},
      {0xC0, 2000, 2, 29, 12, 0, 29, 0x0501, 951825658},
      {0x20, 2106, 2, 7, 6, 28, 7, 0x0521, 0xFFFFFFFE},
      // Past the last second of the time field.
      {0x20, 2106, 2, 7, 6, 28, 8, 0x0521, 0xFFFFFFFF},
      {0x20, 2107, 12, 31, 23, 59, 29, 0x0521, 0xFFFFFFFF},
      // No calendar values.
      {0x20, 2000, 0, 1, 0, 0, 0, 0x0521, 0},
      {0x20, 2000, 13, 1, 0, 0, 0, 0x0521, 0},
      {0x20, 2000, 1, 0, 0, 0, 0, 0x0521, 0},
      {0x20, 2001, 2, 29, 0, 0, 0, 0x0521, 0},
      {0x20, 2000, 1, 1, 24, 0, 0, 0x0521, 0},
      {0x20, 2000, 1, 1, 0, 60, 0, 0x0521, 0},
      {0x20, 2000, 1, 1, 0, 0, 30, 0x0521, 0},
  };
  LIVE([&] {
    const Case *now = nullptr;
    INTERPOSE([&](const Y_REGS &asked, PC_FRAME *f) {
      // After a failed search the transfer area holds no entry to change.
      if (FUNCTIONOF(asked) != 0x4E || !SUCCEEDED(f))
        return;
      UBYTE *found = CURRENTDTA();
      // In DOS find data the attribute is at offset 21, the time at 22 and the date at 24. The
      // size behind them is left alone, hence the 1234 expected below.
      found[21] = now->ATTR;
      // Hour, minute and two-second count take 5, 6 and 5 bits: 12:00:58 is 12 * 2048 + 29, or
      // 0x601D. The impossible values 24, 60 and 30 still fit their fields and do not spill into a
      // neighbour.
      PUTWORD(found + 22,
              static_cast<UWORD>((now->HOUR << 11) | (now->MINUTE << 5) |
                                 now->TWOSECONDS));
      // Year from 1980, month and day take 7, 4 and 5 bits: 2000-02-29 is 20 * 512 + 2 * 32 + 29,
      // or 0x285D.
      PUTWORD(found + 24, static_cast<UWORD>(((now->YEAR - 1980) << 9) |
                                             (now->MONTH << 5) | now->DAY));
    });
    for (const Case &c : cases) {
      now = &c;
      Y_FINFREC info{};
      ASSERT_EQ(Y_FINFO("README.TXT", &info), 0);
      EXPECT_EQ(info.ATTRIBUTES, c.ATTRIBUTES) << int(c.ATTR);
      EXPECT_EQ(info.TIME, c.TIME)
          << c.YEAR << "-" << c.MONTH << "-" << c.DAY << " " << c.HOUR << ":"
          << c.MINUTE << ":" << 2 * c.TWOSECONDS;
      EXPECT_EQ(info.SIZE, 1234);
    }
  });
}

// ---- Volume information ---------------------------------------------------

struct Space {
  LONG TOTAL, FREE;
};

// The drive's size as DOS's function 36h gives it.
Space DOSSPACE(UBYTE drive) {
  Y_REGS r{};
  r.DX = drive;
  Y_DOSCALL(0x36, r);
  ULONG cluster = ULONG(r.AX & 0xFFFF) * (r.CX & 0xFFFF);
  return {static_cast<LONG>(cluster * (r.DX & 0xFFFF)),
          static_cast<LONG>(cluster * (r.BX & 0xFFFF))};
}

TEST_F(Drive, VolumeInformationGivesTheLabelSizeAndKindOfTheDrive) {
  ASSERT_EQ(::mkdir((DIR / "sub/deeper").c_str(), 0755), 0);
  LIVE([] {
    Space space = DOSSPACE(3);
    EXPECT_GT(space.TOTAL, 0);
    EXPECT_LE(space.FREE, space.TOTAL);
    // The label is in the root whatever the name's directory.
    const TEXT *names[] = {"", "C:", "C:\\SUB\\INNER.TXT", "SUB\\X",
                           "SUB\\DEEPER\\"};
    for (const TEXT *name : names) {
      Y_DINFREC info{};
      ASSERT_EQ(Y_DINFO(name, &info), 0) << name;
      EXPECT_EQ(info.KIND, 2);
      EXPECT_STREQ(info.NAME, LABEL) << name;
      EXPECT_EQ(info.MEDIA, Y_MEDIAFIXED);
      EXPECT_EQ(info.REMOVABLE, 0);
      EXPECT_EQ(info.TOTAL, space.TOTAL);
      EXPECT_EQ(info.FREE, space.FREE);
      EXPECT_EQ(info.LAST, -4);
    }
  });
}

TEST_F(Drive, VolumeInformationShowsALongLabelAsDosDoes) {
  SETTINGS["YPC_LABELS"] = "C=Spring 1990";
  LIVE([] {
    Y_DINFREC info{};
    ASSERT_EQ(Y_DINFO("C:", &info), 0);
    // DOS keeps a label as a file name of eight and three characters, so the eleven are put in
    // upper case and split after "SPRING 1".
    EXPECT_STREQ(info.NAME, "SPRING 1.990");
  });
}

TEST_F(Drive, VolumeInformationOfADriveWithoutLabelHasAnEmptyName) {
  SETTINGS.erase("YPC_LABELS");
  LIVE([] {
    Y_DINFREC info{};
    // No zero is left in the name, so the empty string below can only come from the call itself.
    std::fill(info.NAME, info.NAME + Y_LABELSIZE, 'x');
    ASSERT_EQ(Y_DINFO("C:\\", &info), 0);
    EXPECT_STREQ(info.NAME, "");
    EXPECT_EQ(info.LAST, -4);
  });
}

TEST_F(Drive, VolumeInformationOfADisketteDrive) {
  TempDir diskette;
  // The label setting names only C:, so this drive has none and its name must come back empty.
  SETTINGS["YPC_DRIVES"] = "A=" + diskette.path();
  SETTINGS["YPC_FLOPPY"] = "A";
  LIVE([] {
    Y_DINFREC info{};
    ASSERT_EQ(Y_DINFO("A:", &info), 0);
    EXPECT_STREQ(info.NAME, "");
    EXPECT_EQ(info.REMOVABLE, 1);
    EXPECT_EQ(info.MEDIA, Y_MEDIADISKETTE);
    EXPECT_GT(info.TOTAL, 0);
  });
}

TEST_F(Drive, VolumeInformationOfNoDriveFailsWithTheRecordFilledSoFar) {
  LIVE([] {
    // Parse failures all come back as Y_ENODEV here, though Y_OPEN tells an overlong name and an
    // unknown file system apart. Q:\X.Y starts at the root and needs no current directory, so it
    // is parsed and fails only later.
    struct Case {
      const TEXT *NAME;
      INT RESULT;
      bool PARSED; // the name was parsed and the label looked for
    } cases[] = {
        // A drive that does not exist has no current directory to complete
        // a name with: the parser refuses it.
        {"Q:", Y_ENODEV, false},     {"Q:\\X.Y", Y_ENODEV, true},
        {"ABC:X", Y_ENODEV, false},  {"ABCDEFGHI", Y_ENODEV, false},
        {"NET::X", Y_ENODEV, false},
    };
    for (const Case &c : cases) {
      Y_DINFREC info{};
      // Clearing the name marks how far the call got: it is empty once the parse succeeded and
      // still starts with x otherwise. TOTAL and LAST belong to later steps and keep their sevens
      // in every case.
      std::fill(info.NAME, info.NAME + Y_LABELSIZE, 'x');
      info.NAME[Y_LABELSIZE - 1] = 0;
      info.TOTAL = 7;
      info.LAST = 7;
      EXPECT_EQ(Y_DINFO(c.NAME, &info), c.RESULT) << c.NAME;
      EXPECT_EQ(info.KIND, 2);
      EXPECT_EQ(info.NAME[0] == 0, c.PARSED) << c.NAME;
      EXPECT_EQ(info.TOTAL, 7);
      EXPECT_EQ(info.LAST, 7);
    }
  });
}

// DOS's device parameters of every device type, put in place of the
// stand-in's.
TEST_F(Drive, VolumeInformationTellsTheMediumByDeviceType) {
  // The medium follows from the device type alone, and REMOVABLE from attribute bit 0, which means
  // not removable. Type 5 is thus fixed with either setting of the bit, and type 8 stays a
  // diskette. When the call fails, the drive is taken as a fixed disk that cannot be removed.
  struct Case {
    bool FAILS; // the call fails
    UBYTE TYPE;
    UWORD ATTRIBUTES;
    UWORD MEDIA;
    WORD REMOVABLE;
  } cases[] = {
      {false, 0, 0, Y_MEDIADISKETTE, 1}, {false, 1, 0, Y_MEDIADISKETTE, 1},
      {false, 2, 0, Y_MEDIADISKETTE, 1}, {false, 3, 0, Y_MEDIADISKETTE, 1},
      {false, 4, 0, Y_MEDIADISKETTE, 1}, {false, 5, 1, Y_MEDIAFIXED, 0},
      {false, 5, 0, Y_MEDIAFIXED, 1},    {false, 6, 0, Y_MEDIAOTHER, 1},
      {false, 7, 0, Y_MEDIADISKETTE, 1}, {false, 8, 0, Y_MEDIADISKETTE, 1},
      {false, 8, 1, Y_MEDIADISKETTE, 0}, {false, 9, 0, Y_MEDIAOTHER, 1},
      {false, 0xFF, 3, Y_MEDIAOTHER, 0}, {true, 0, 0, Y_MEDIAFIXED, 0},
  };
  LIVE([&] {
    const Case *now = nullptr;
    INTERPOSE([&](const Y_REGS &asked, PC_FRAME *f) {
      // 440Dh is the generic device request of DOS. DX points to the caller's parameter block,
      // with the device type at offset 1 and the attribute word at offset 2.
      if (static_cast<UWORD>(asked.AX) != 0x440D)
        return;
      if (now->FAILS) {
        DOSFAILS(f, 1);
        return;
      }
      UBYTE *params = Y_ARGPTR<UBYTE>(asked.DX);
      params[1] = now->TYPE;
      PUTWORD(params + 2, now->ATTRIBUTES);
    });
    for (const Case &c : cases) {
      now = &c;
      Y_DINFREC info{};
      ASSERT_EQ(Y_DINFO("C:", &info), 0);
      EXPECT_EQ(info.MEDIA, c.MEDIA) << int(c.TYPE);
      EXPECT_EQ(info.REMOVABLE, c.REMOVABLE) << int(c.TYPE);
    }
  });
}

// ---- Waiting for information ----------------------------------------------

TEST_F(Drive, InformationCallsCompleteAStatusWordLikeARequest) {
  LIVE([] {
    // Set to pending again before each call, so that the result of the previous one cannot pass
    // for the new one. Errors arrive in the same word, as with NOSUCH.
    INT status = Y_EPENDING;
    Y_FINFREC file{};
    Y_FINFOASYNC("README.TXT", &file, &status);
    Y_WAITSTAT(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(file.SIZE, 1234);
    status = Y_EPENDING;
    Y_FINFOASYNC("NOSUCH", &file, &status);
    Y_WAITSTAT(&status);
    EXPECT_EQ(status, Y_ENOFILE);
    status = Y_EPENDING;
    Y_DINFREC volume{};
    Y_DINFOASYNC("C:", &volume, &status);
    Y_WAITSTAT(&status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(volume.NAME, LABEL);
    // Adding 0 reads the semaphore without changing it. Zero shows that the three waits used up
    // the signals of the three completions.
    EXPECT_EQ(*Y_SEMINC(Y_IOSEM, 0), 0);
  });
}

} // namespace
