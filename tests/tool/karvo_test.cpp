// The installed tool as a process, on worksheets that the tests build: exit
// code, the exact bytes on standard output, the file's bytes afterwards and
// the screen the user would see.
#include "cases.h"
#include "karvo_run.h"
#include "life.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ktest::BOF;
using ktest::CELL;
using ktest::END;
using ktest::Failed;
using ktest::Header;
using ktest::Record;
using ytest::ReadFile;
using ytest::TempDir;
using ytest::WriteFile;

struct RunWithScreen {
  int exitCode;
  std::string out;
  std::string screen; // the final rows, trailing blank rows dropped
};

// Works from the end only: "Record 3  \n  \n" becomes "Record 3", while blanks at the end of
// earlier rows stay. A wholly blank screen becomes an empty string.
std::string TRIMSCREEN(std::string dump) {
  while (!dump.empty() && (dump.back() == '\n' || dump.back() == ' '))
    dump.pop_back();
  return dump;
}

// Runs the tool in DIR with the stand-in's screen dumped at its end.
RunWithScreen RUNKARVO(const TempDir &dir,
                       const std::vector<std::string> &args) {
  const std::string dump = dir / ".screen";
  // RunKarvo returns only after the process has ended, so the dump is read when nothing more can
  // be written to it.
  ktest::KarvoRun run =
      ktest::RunKarvo(dir.path(), args, {{"YPC_SCREENDUMP", dump}});
  return {run.exitCode, run.out, TRIMSCREEN(ReadFile(dump))};
}

const std::string BANNER =
    "Karvo V1.00F (09/06/92) Copyright (c) 1992 the Karvo authors";

// One worksheet and all that a run on it must show. The count is that of the last record whose
// whole header was read, starting from 0: BOF, CELL and END end at 2, and BOF followed by one
// stray byte ends at 0.
struct SheetCase {
  const char *what;
  std::string before;
  std::string after; // the file afterwards
  int exitCode;
  std::string out;
  int lastCount; // the count shown last, -1 for none
};

void PrintTo(const SheetCase &c, std::ostream *os) { *os << c.what; }

class Worksheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(Worksheet, IsCutBehindItsFirstEndRecord) {
  const SheetCase &c = GetParam();
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", c.before);
  RunWithScreen run = RUNKARVO(dir, {"sheet"});
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(ReadFile(dir / "SHEET.WK1"), c.after);
  // With -1 nothing is added, so the screen must then hold the banner alone.
  std::string counter =
      c.lastCount < 0 ? "" : "\n\nRecord " + std::to_string(c.lastCount);
  EXPECT_EQ(run.screen, BANNER + counter);
}

const std::string BIG(2000, 'b');
const std::string LARGE(16384, 'L');
const std::string TOOLARGE(16385, 'T');
// Files that are no worksheet are left as they are, whatever their bytes
// would read as: an end record to cut behind, or records of any length.
const std::string WORKSBOF = Record(0xFF, std::string("\x04\x04", 2));
const std::string NOTASHEET = Failed("Not a worksheet");
const std::string TEXTFILE = "Name,Amount\nrent,900\n";
const std::string PNGFILE =
    std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01", 20);

INSTANTIATE_TEST_SUITE_P(
    Cases, Worksheet,
    ::testing::Values(
        SheetCase{"empty", "", "", 0, "", -1},
        SheetCase{"no end record", BOF + CELL + CELL, BOF + CELL + CELL, 0, "",
                  2},
        SheetCase{"garbage after the end", BOF + CELL + END + "garbage!",
                  BOF + CELL + END, 0, "", 2},
        SheetCase{"records after the end", BOF + END + CELL + END, BOF + END, 0,
                  "", 1},
        SheetCase{"ends with its end record", BOF + CELL + END,
                  BOF + CELL + END, 0, "", 2},
        SheetCase{"length-0 records", Record(0, "") + Record(8, "") + END + "x",
                  Record(0, "") + Record(8, "") + END, 0, "", 2},
        SheetCase{"end record with a body", BOF + Record(1, "body") + "tail",
                  BOF + Record(1, "body"), 0, "", 1},
        SheetCase{"body over 1024 bytes", BOF + Record(2, BIG) + END + "zz",
                  BOF + Record(2, BIG) + END, 0, "", 2},
        SheetCase{"body of 16384 bytes", Record(0, LARGE) + END + "zz",
                  Record(0, LARGE) + END, 0, "", 1},
        SheetCase{"body over 16384 bytes", BOF + Record(2, TOOLARGE) + END,
                  BOF + Record(2, TOOLARGE) + END, 1,
                  Failed("Invalid arguments", "Reading from file"), 1},
        SheetCase{"one byte of a header", BOF + "\x01", BOF + "\x01", 1,
                  Failed("Unexpected EOF"), 0},
        SheetCase{"three bytes of a header",
                  BOF + std::string("\x01\x00\x00", 3),
                  BOF + std::string("\x01\x00\x00", 3), 1,
                  Failed("Unexpected EOF"), 0},
        SheetCase{"part of a body", BOF + Header(2, 10) + "abc",
                  BOF + Header(2, 10) + "abc", 1, Failed("Unexpected EOF"), 1},
        SheetCase{"part of a long body", BOF + Header(2, 3000) + BIG,
                  BOF + Header(2, 3000) + BIG, 1, Failed("Unexpected EOF"), 1},
        // The body ends where a piece of the read ends.
        SheetCase{"a long body cut after one piece",
                  BOF + Header(2, 3000) + std::string(1024, 'p'),
                  BOF + Header(2, 3000) + std::string(1024, 'p'), 1,
                  Failed("Unexpected EOF"), 1},
        SheetCase{"a long body cut after two pieces",
                  BOF + Header(2, 3000) + std::string(2048, 'p'),
                  BOF + Header(2, 3000) + std::string(2048, 'p'), 1,
                  Failed("Unexpected EOF"), 1},
        SheetCase{"a header without its body", BOF + Header(1, 4),
                  BOF + Header(1, 4), 1, Failed("Truncated record"), 1},
        SheetCase{"Works' beginning record", WORKSBOF + CELL + END + "tail",
                  WORKSBOF + CELL + END, 0, "", 2},
        SheetCase{"an end record first", END + "important", END + "important",
                  1, NOTASHEET, -1},
        SheetCase{"a text file", TEXTFILE, TEXTFILE, 1, NOTASHEET, -1},
        SheetCase{"a PNG image", PNGFILE, PNGFILE, 1, NOTASHEET, -1}),
    ytest::NameByWhat());

TEST(Screen, ShowsTheBannerAnEmptyLineAndTheLastCount) {
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", BOF + CELL + CELL + END + "tail");
  RunWithScreen run = RUNKARVO(dir, {"SHEET"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.screen, BANNER + "\n\nRecord 3");
}

// Runs the tool on SHEET in `dir` with the host descriptors in `closed`
// closed and the other standard ones on /dev/null; its exit code.
int RUNWITHCLOSED(const TempDir &dir, const std::vector<int> &closed) {
  std::vector<std::string> words{ktest::KarvoPath(), "SHEET"};
  std::vector<char *> argv = ytest::Argv(words);
  pid_t pid = ::fork();
  if (pid == 0) {
    // /dev/null is opened before anything is closed; opened later, it would itself take one of the
    // freed numbers. The copies that dup2 makes do not inherit O_CLOEXEC, so they stay open in the
    // tool.
    int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd < 3; ++fd)
      if (std::find(closed.begin(), closed.end(), fd) == closed.end())
        ::dup2(nothing, fd);
    for (int fd : closed)
      ::close(fd);
    if (nothing < 0 || ::chdir(dir.path().c_str()) != 0)
      std::_Exit(125);
    ::execv(argv[0], argv.data());
    // 125 and 126 differ from the 0 and 1 expected of the tool, so a failed start cannot pass for
    // a result. _Exit also keeps the child from flushing its copy of the test program's buffers.
    std::_Exit(126);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A tool ended by a signal gives -1, which matches no expected exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that the tool opens must never stand behind a standard handle,
// where failure lines and the screen would be written into it.
TEST(ClosedStandardDescriptors, NeverLeadIntoTheWorksheet) {
  // A failure found by the tool itself, a failure from a library error, and a successful cut: each
  // writes different things to the output or the screen.
  const struct {
    std::string before, after;
    int exitCode;
  } sheets[] = {
      {BOF + Header(2, 10) + "abc", BOF + Header(2, 10) + "abc", 1},
      {BOF + Record(2, TOOLARGE) + END, BOF + Record(2, TOOLARGE) + END, 1},
      {BOF + CELL + END + "garbage!", BOF + CELL + END, 0},
  };
  // open returns the lowest free descriptor. With {1} closed and 0 in use, the first file opened
  // would become 1, and text for standard output would land in it.
  const std::vector<int> closedSets[] = {{1}, {1, 2}, {0, 1, 2}, {2}, {0}};
  for (const std::vector<int> &closed : closedSets) {
    for (const auto &sheet : sheets) {
      TempDir dir;
      WriteFile(dir / "SHEET.WK1", sheet.before);
      std::string what = ::testing::PrintToString(closed) + " closed, " +
                         std::to_string(sheet.before.size()) + " bytes";
      EXPECT_EQ(RUNWITHCLOSED(dir, closed), sheet.exitCode) << what;
      EXPECT_TRUE(ReadFile(dir / "SHEET.WK1") == sheet.after) << what;
    }
  }
}

// A worksheet at the start of a file of 2 GiB or more (carved from a disk
// image, say) is repaired: the program sees the first 2 GiB - 1 bytes.
TEST(BigFiles, AWorksheetAtTheirStartIsRepaired) {
  const std::string sheet = BOF + CELL + END;
  // 2 GiB is one more than a signed 32-bit number holds, 3 GiB still fits an unsigned one, and 5
  // GiB fits neither: its low 32 bits alone would read as 1 GiB.
  for (unsigned long long size : {0x80000000ull, 3ull << 30, 5ull << 30}) {
    TempDir dir;
    WriteFile(dir / "SHEET.WK1", sheet + "rest of the image");
    // Growing a file with truncate fills it with zero bytes, which most file systems store as a
    // hole, so the test needs little disk space.
    ASSERT_EQ(::truncate((dir / "SHEET.WK1").c_str(), static_cast<off_t>(size)),
              0);
    RunWithScreen run = RUNKARVO(dir, {"SHEET"});
    EXPECT_EQ(run.exitCode, 0) << size;
    EXPECT_EQ(run.out, "") << size;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "SHEET.WK1").c_str(), &st), 0);
    // This has to be an ASSERT: if the file was not cut, the ReadFile below would load gigabytes
    // into memory.
    ASSERT_EQ(static_cast<std::size_t>(st.st_size), sheet.size()) << size;
    EXPECT_EQ(ReadFile(dir / "SHEET.WK1"), sheet) << size;
  }
}

// Without an end record the tool cuts nothing at all: not even a cut that
// would leave the size as it is reaches the disk (every cut fails here).
// A current directory whose path is longer than the host's limit cannot be
// drive C:; the run is refused with that reason and touches nothing. Its
// second half is reached through a link to the first.
TEST(DeepCurrentDirectory, IsRefusedWithItsReason) {
  TempDir dir;
  std::string half;
  for (int i = 0; i < 25; ++i)
    half += std::string(99, 'd') + "/";
  std::filesystem::create_directories(dir / half);
  std::filesystem::create_directory_symlink(dir / half, dir / "deeper");
  const std::string deep = dir / ("deeper/" + half);
  std::filesystem::create_directories(deep);
  WriteFile(deep + "SHEET.WK1", BOF + END + "junk");
  ktest::KarvoRun run = ktest::RunKarvo(deep, {"sheet"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "YPC_DRIVES: the host's current directory has a path "
                     "longer than the host's limit of 4096 bytes, so it "
                     "cannot be drive C:\n");
  EXPECT_EQ(ReadFile(deep + "SHEET.WK1"), BOF + END + "junk");
  std::filesystem::remove_all(dir / ("deeper/" + std::string(99, 'd')));
}

// Without an end record the tool cuts nothing at all: not even a cut that
// would leave the size as it is reaches the disk (every cut fails here).
TEST(NoEndRecord, FileIsNotCut) {
  TempDir dir;
  const std::string sheet = BOF + CELL + CELL;
  WriteFile(dir / "SHEET.WK1", sheet);
  ktest::KarvoRun run =
      ktest::RunKarvo(dir.path(), {"sheet"}, {{"YPC_FAULT", "truncate:EIO"}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(dir / "SHEET.WK1"), sheet);
}

// Another program appends whole records while the tool scans a worksheet
// without an end record: every record appended is kept.
TEST(NoEndRecord, RecordsAppendedDuringTheRunAreKept) {
  TempDir dir;
  const std::string path = dir / "SHEET.WK1";
  std::string sheet = BOF;
  // 100000 cells of 10 bytes make about 1 MB, which gives the scan time to overlap with the
  // appending.
  for (int i = 0; i < 100000; ++i)
    sheet += CELL;
  WriteFile(path, sheet);
  // O_APPEND puts each write at the file's end as it is at that moment, so a cut during the run
  // would shift later records and show in the comparison.
  int appender = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(appender, 0);
  ASSERT_GE(nothing, 0);
  pid_t pid = ktest::StartKarvo(dir.path(), {"sheet"}, {}, nothing, nothing);
  std::size_t appended = 0;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the tool runs. A record written just after the tool
  // ended is still counted, and it is in the file too, so the expected bytes stay right.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    ASSERT_EQ(::write(appender, CELL.data(), CELL.size()),
              static_cast<ssize_t>(CELL.size()));
    ++appended;
  }
  ::close(appender);
  ::close(nothing);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string expected = sheet;
  for (std::size_t i = 0; i < appended; ++i)
    expected += CELL;
  const std::string after = ReadFile(path);
  EXPECT_TRUE(after == expected)
      << after.size() << " bytes left of " << expected.size() << ", with "
      << appended << " records appended";
}

// One command line and the host file it should or should not reach. A null hostName means that no
// worksheet is made.
struct NameCase {
  const char *what;
  std::vector<std::string> args;
  const char *hostName; // the worksheet on the host, or null
  int exitCode;
  std::string out;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.what; }

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, AreDosNames) {
  const NameCase &c = GetParam();
  TempDir dir;
  const std::string sheet = BOF + END;
  if (c.hostName)
    WriteFile(dir / c.hostName, sheet + "junk");
  RunWithScreen run = RUNKARVO(dir, c.args);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.out);
  if (c.hostName) {
    // The junk shows which file was opened: it is gone only if the tool found this very file, and
    // after a failure it must still be there.
    EXPECT_EQ(ReadFile(dir / c.hostName),
              c.exitCode == 0 ? sheet : sheet + "junk");
  }
}

// The one-argument Failed is used, as a wrong command line is no library error and prints no "Ylib
// error" line first.
const std::string USAGE = Failed("Usage: Karvo fileName[.wk1]");

// In the failing cases other than the missing file, a worksheet does exist, so the refusal must
// come from the arguments. "data." counts as having an extension, an empty one, so .WK1 is not
// added and DATA is opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    ::testing::Values(
        NameCase{"extension added", {"data"}, "DATA.WK1", 0, ""},
        NameCase{"extension kept", {"data.wks"}, "DATA.WKS", 0, ""},
        NameCase{"a bare dot", {"data."}, "DATA", 0, ""},
        NameCase{"lower-case host name", {"DATA"}, "data.wk1", 0, ""},
        NameCase{"mixed-case host name", {"Data"}, "Data.Wk1", 0, ""},
        NameCase{"nine characters",
                 {"ABCDEFGHI"},
                 "ABCDEFGHI.WK1",
                 1,
                 Failed("Invalid file name", "Parsing file name")},
        NameCase{"a drive that does not exist",
                 {"q:data"},
                 "DATA.WK1",
                 1,
                 Failed("Device does not exist", "Parsing file name")},
        NameCase{"missing file",
                 {"NOSUCH"},
                 nullptr,
                 1,
                 Failed("File does not exist", "Opening file")},
        NameCase{"no argument", {}, "DATA.WK1", 1, USAGE},
        NameCase{"two arguments", {"DATA", "DATA"}, "DATA.WK1", 1, USAGE},
        NameCase{"a flag", {"-x"}, "DATA.WK1", 1, USAGE}),
    ytest::NameByWhat());

// --help and --version, each as the only word, are answered on the host
// before the program starts (no screen at all); every other word is the
// program's to read, a dash first its usage failure.
TEST(HostOptions, AreAnsweredBeforeTheProgramStarts) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> says; // on standard output, each
    bool started;
  } cases[] = {
      {{"--help"},
       0,
       {"Usage: karvo FILE\n", "--version", "Exit status", "man karvo"},
       false},
      {{"--version"},
       0,
       {"Karvo V1.00F (09/06/92)\n", "karvo " KARVO_PROJECT_VERSION ","},
       false},
      {{"--other"}, 1, {USAGE}, true},
      {{"--HELP"}, 1, {USAGE}, true},
      {{"--help", "DATA"}, 1, {USAGE}, true},
  };
  for (const auto &c : cases) {
    TempDir dir;
    WriteFile(dir / "DATA.WK1", BOF + END + "junk");
    const std::string dump = dir / ".screen";
    ktest::KarvoRun run =
        ktest::RunKarvo(dir.path(), c.args, {{"YPC_SCREENDUMP", dump}});
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << what;
    for (const std::string &text : c.says)
      EXPECT_NE(run.out.find(text), std::string::npos) << what << ": " << text;
    EXPECT_EQ(std::filesystem::exists(dump), c.started) << what;
    EXPECT_EQ(ReadFile(dir / "DATA.WK1"), BOF + END + "junk") << what;
  }
}

} // namespace
