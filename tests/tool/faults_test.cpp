// A worksheet that may not be written, or that lies on a full or failing
// disk: the tool fails clearly, with exit code 1, and loses nothing. Disks
// fail through the stand-in's fault injection (YPC_FAULT) and, where the
// machine lets the test mount file systems, for real.
#include "cases.h"
#include "karvo_run.h"
#include "life.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using ktest::Failed;
using ktest::RunKarvo;
using ytest::ReadFile;
using ytest::TempDir;
using ytest::WriteFile;

// Large enough that the scan reads many blocks from the host.
std::string SHEET(std::size_t cells) {
  std::string sheet = ktest::BOF;
  for (std::size_t i = 0; i < cells; ++i)
    sheet += ktest::CELL;
  return sheet + ktest::END;
}
const std::string REPAIRED = SHEET(100000);
const std::string DAMAGED = REPAIRED + "a tail of garbage";

const std::string DENIED = Failed("Access to file denied", "Opening file");

// Compares large files without printing them.
void EXPECTBYTES(const std::string &path, const std::string &bytes) {
  const std::string file = ReadFile(path);
  EXPECT_TRUE(file == bytes)
      << path << " holds " << file.size() << " bytes, not the " << bytes.size()
      << " expected";
}
void EXPECTUNCHANGED(const std::string &path) { EXPECTBYTES(path, DAMAGED); }

TEST(ReadOnly, WorksheetIsRefusedAndKept) {
  TempDir dir;
  const std::string path = dir / "SHEET.WK1";
  WriteFile(path, DAMAGED);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ktest::KarvoRun run = RunKarvo(dir.path(), {"sheet"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, DENIED);
  EXPECTUNCHANGED(path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

struct FaultCase {
  const char *what;
  const char *fault; // YPC_FAULT
  std::string out;
  long reached; // the record count shown last, where the fault struck; -1: none
};
void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.fault; }

class InjectedFault : public ::testing::TestWithParam<FaultCase> {};

// The record count that a screen shows last, -1 for none.
long LASTCOUNT(const std::string &screen) {
  std::size_t at = screen.rfind("Record ");
  return at == screen.npos ? -1 : std::stol(screen.substr(at + 7));
}

TEST_P(InjectedFault, FailsClearlyAndLosesNothing) {
  const FaultCase &c = GetParam();
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", DAMAGED);
  const std::string dump = dir / ".screen";
  ktest::KarvoRun run =
      RunKarvo(dir.path(), {"sheet"},
               {{"YPC_FAULT", c.fault}, {"YPC_SCREENDUMP", dump}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(LASTCOUNT(ReadFile(dump)), c.reached);
  EXPECTUNCHANGED(dir / "SHEET.WK1");
}

// Every record was read: the count shows the end record's number.
const long SCANNED = 100001;
// The stand-in reads a host file in blocks of 32 KiB, one host read each,
// so the nth read is that of the block at (n - 1) x 32 KiB; its first byte
// lies in the body of this record (BOF, then cells).
const long TWENTIETHREAD = static_cast<long>(
    (19 * 0x8000 - ktest::BOF.size()) / ktest::CELL.size() + 1);

const std::string CUT = "Setting the end of file";
const std::string READ = "Reading from file";
// DOS error 39, insufficient disk space, has no library code of its own.
const std::string DISKFULL = "operating system error [27]";

INSTANTIATE_TEST_SUITE_P(
    Cases, InjectedFault,
    ::testing::Values(
        FaultCase{"cut on a full disk", "truncate:ENOSPC",
                  Failed(DISKFULL, CUT), SCANNED},
        FaultCase{"cut on a failing disk", "truncate:EIO",
                  Failed("Write to file failed", CUT), SCANNED},
        FaultCase{"cut on a read-only file system", "truncate:EROFS",
                  Failed("Access to file denied", CUT), SCANNED},
        FaultCase{"first read on a full disk", "read:ENOSPC",
                  Failed(DISKFULL, READ), -1},
        FaultCase{"first read on a failing disk", "read:EIO",
                  Failed("Read from file failed", READ), -1},
        FaultCase{"first read on a read-only file system", "read:EROFS",
                  Failed("Access to file denied", READ), -1},
        FaultCase{"a read deep in the scan", "read:EIO:20",
                  Failed("Read from file failed", READ), TWENTIETHREAD},
        FaultCase{"open on a read-only file system", "open:EROFS", DENIED, -1},
        FaultCase{"open without permission", "open:EACCES", DENIED, -1},
        // The tool opens one file: the list's first fault never strikes.
        FaultCase{"the second fault of a list", "open:EIO:2;truncate:EIO",
                  Failed("Write to file failed", CUT), SCANNED},
        // What DOS answers when another program has changed the file.
        FaultCase{"cut refused as another program's", "truncate:ETXTBSY",
                  Failed("The file changed while it was read; it was not cut"),
                  SCANNED}),
    ytest::NameByWhat());

// A close that fails once the worksheet is cut: the run fails, and says
// that the cut was made.
TEST(FaultAfterTheCut, SaysTheFileWasCut) {
  for (const char *fault : {"close:EBADF", "close:EIO"}) {
    SCOPED_TRACE(fault);
    TempDir dir;
    WriteFile(dir / "SHEET.WK1", DAMAGED);
    ktest::KarvoRun run =
        RunKarvo(dir.path(), {"sheet"}, {{"YPC_FAULT", fault}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, Failed("Write to file failed",
                              "The file was cut, but closing it failed"));
    EXPECTBYTES(dir / "SHEET.WK1", REPAIRED);
  }
}

TEST(FaultSetting, MalformedIsRefusedBeforeTheProgramRuns) {
  for (const char *fault : {"truncate", "bogus:EIO", "read:NOERROR",
                            "read:EIO:0", "read:EIO:x", "read:EIO:1:2"}) {
    SCOPED_TRACE(fault);
    TempDir dir;
    WriteFile(dir / "SHEET.WK1", DAMAGED);
    ktest::KarvoRun run =
        RunKarvo(dir.path(), {"sheet"}, {{"YPC_FAULT", fault}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("YPC_FAULT: not operation:ERRNO[:nth]: ") +
                           fault + "\n");
    EXPECTUNCHANGED(dir / "SHEET.WK1");
  }
}

// Source and type of a mount call that ignores them.
const char *const NONE = "none";

// File systems made by the test, in a mount namespace of its own, so that
// they vanish with the test process whatever happens.
class RealDisk : public ::testing::Test {
protected:
  void SetUp() override {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(NONE, "/", NONE, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "mounting is not permitted here: "
                   << std::strerror(errno);
    ASSERT_TRUE(fs::create_directory(MOUNTED));
  }
  void TearDown() override {
    if (MOUNTS)
      ::umount2(MOUNTED.c_str(), MNT_DETACH);
  }

  void MOUNT(const char *source, const char *type, unsigned long flags,
             const char *options) {
    ASSERT_EQ(::mount(source, MOUNTED.c_str(), type, flags, options), 0)
        << std::strerror(errno);
    MOUNTS = true;
  }

  TempDir ROOT;
  const std::string MOUNTED = ROOT / "mnt";
  bool MOUNTS = false;
};

TEST_F(RealDisk, ReadOnlyMountRefusesTheWorksheetAndKeepsIt) {
  const std::string source = ROOT / "source";
  ASSERT_TRUE(fs::create_directory(source));
  WriteFile(source + "/SHEET.WK1", DAMAGED);
  MOUNT(source.c_str(), NONE, MS_BIND, nullptr);
  MOUNT(NONE, NONE, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  ktest::KarvoRun run = RunKarvo(MOUNTED, {"sheet"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, DENIED);
  EXPECT_EQ(run.err, "");
  EXPECTUNCHANGED(MOUNTED + "/SHEET.WK1");
}

// Setting the end of a file below its size needs no room, so a full disk
// does not keep the tool from repairing a worksheet, and nothing else on
// the disk changes.
TEST_F(RealDisk, FullFileSystemStillHasTheWorksheetCut) {
  MOUNT("ytest", "tmpfs", 0, "size=4m");
  WriteFile(MOUNTED + "/SHEET.WK1", DAMAGED);
  const std::string filler = MOUNTED + "/FILLER";
  {
    std::ofstream fill(filler, std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), block.size()))
      ;
  }
  const std::string filled = ReadFile(filler);
  ASSERT_FALSE(std::ofstream(MOUNTED + "/PROBE") << 'x' << std::flush)
      << "the file system is not full";
  fs::remove(MOUNTED + "/PROBE");
  ktest::KarvoRun run = RunKarvo(MOUNTED, {"sheet"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECTBYTES(MOUNTED + "/SHEET.WK1", REPAIRED);
  EXPECTBYTES(filler, filled);
}

} // namespace
