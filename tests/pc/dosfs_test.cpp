// The DOS file system over host directories, seen by a program: drives,
// names and aliases, paths, devices, opening and creating, the current
// drive and directory.
#include "doscall.h"
#include "dosfs/dosfs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace doscall;

namespace {

namespace fs = std::filesystem;

// ---- DOS calls from inside a life -------------------------------------------

constexpr UWORD NOERROR = 0;

// `al` holds the access code in its low bits and the sharing mode above them. On failure `handle`
// becomes 0, so a handle from an earlier call cannot be used by mistake.
UWORD Open(const char *name, UBYTE al, UWORD &handle) {
  Y_REGS r{};
  r.AX = 0x3D00 | al;
  r.DX = Y_PTRARG(name);
  UWORD error = CALL(r);
  handle = error ? 0 : static_cast<UWORD>(r.AX);
  return error;
}

// Function 3Ch empties a file that exists already, while 5Bh fails with error 80. As in Open, AX
// is a handle or an error, told apart by the result of CALL.
UWORD Create(UBYTE function, const char *name, UWORD attributes,
             UWORD &handle) {
  Y_REGS r{};
  r.AX = function << 8;
  r.CX = attributes;
  r.DX = Y_PTRARG(name);
  UWORD error = CALL(r);
  handle = error ? 0 : static_cast<UWORD>(r.AX);
  return error;
}

void Close(UWORD handle) { EXPECT_TRUE(CLOSE(handle).OK) << handle; }

UWORD Write(UWORD handle, const std::string &bytes) {
  Reply r = WRITE(handle, bytes);
  return r.OK ? NOERROR : r.AX;
}

// The device word of function 4400h; bit 7 tells a device from a file.
UWORD DeviceInfo(UWORD handle) {
  Reply r = INT21(0x44, 0x00, handle);
  EXPECT_TRUE(r.OK) << handle;
  return r.DX;
}

UWORD Chdir(const char *path) {
  Y_REGS r{};
  r.AX = 0x3B00;
  r.DX = Y_PTRARG(path);
  return CALL(r);
}

// The current directory of a drive (0 = the current drive), or the error.
std::string Cwd(UBYTE drive) {
  char buffer[64];
  // Filled so that bytes DOS did not write show up as "#" instead of passing for the end of the
  // string.
  std::fill(std::begin(buffer), std::end(buffer), '#');
  Y_REGS r{};
  r.AX = 0x4700;
  r.DX = drive;
  r.SI = Y_PTRARG(buffer);
  // The error becomes text, which no expected directory equals, so a single comparison covers both
  // outcomes.
  if (UWORD error = CALL(r))
    return "error " + std::to_string(error);
  EXPECT_EQ(r.AX, 0x0100u);
  return buffer;
}

// Counts from 0, so C: is 2. Function 47h, used by Cwd, counts from 1 and has C: as 3.
UBYTE CurrentDrive() {
  Reply r = INT21(0x19, 0);
  EXPECT_TRUE(r.OK);
  return static_cast<UBYTE>(r.AX);
}

// Returns the number of drive letters, not the drive chosen. Selecting a drive that does not exist
// gives no error; CurrentDrive shows whether the change took place.
UBYTE SelectDrive(UBYTE drive) {
  Reply r = INT21(0x0E, 0, 0, 0, drive);
  EXPECT_TRUE(r.OK);
  return static_cast<UBYTE>(r.AX);
}

// ---- Host trees -------------------------------------------------------------

// Builds host entries under `root`: a name ending in "/" is a directory,
// any other a file with the given content.
void Build(const std::string &root,
           const std::vector<std::pair<std::string, std::string>> &entries) {
  for (const auto &[name, content] : entries) {
    fs::path p = fs::path(root) / name;
    if (name.back() == '/') {
      fs::create_directories(p);
    } else {
      // The parents must exist before the file can be written; this lets a table name
      // "sub/deeper/deep.txt" without listing its directories.
      fs::create_directories(p.parent_path());
      ytest::WriteFile(p.string(), content);
    }
  }
}

// A tree with names of every kind; C: is its root.
class DosFs : public ::testing::Test {
protected:
  // Includes names that fit DOS as they are, names that need an alias because of length or blanks,
  // and con.txt, whose DOS name would mean the device.
  void SetUp() override {
    Build(C.path(), {{"data.txt", "data"},
                     {"DATA", "bare"},
                     {"MiXeD.TxT", "mixed"},
                     {"long file name.text", "long"},
                     {"datafile.txt", "eight"},
                     {"con.txt", "not a device"},
                     {"sub/inner.txt", "inner"},
                     {"sub/deeper/deep.txt", "deep"},
                     {"My Documents/letter.txt", "letter"},
                     {"dir.ext/", ""},
                     {"ro.txt", "kept"}});
    ::chmod((C / "ro.txt").c_str(), 0444);
  }

  // Returns the result so that a test can also check what the program wrote to its output and
  // error streams.
  ytest::LifeResult Life(const std::function<void()> &body,
                         std::map<std::string, std::string> env = {}) {
    ytest::LifeResult r = LIVE(body, INDIR(C.path(), std::move(env)));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
  }

  // Compares the listed names exactly, letter case included, to tell NEW.TXT from new.txt. It
  // looks in the root alone, and a directory that cannot be opened counts as empty.
  bool HostHas(const std::string &name) const {
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(C.path(), ec))
      if (e.path().filename() == name)
        return true;
    return false;
  }

  ytest::TempDir C;
};

// ---- Opening existing files -------------------------------------------------

TEST_F(DosFs, OpensByDosNames) {
  struct Case {
    const char *PATH;
    const char *CONTENT;
  } cases[] = {
      {"DATA.TXT", "data"},
      {"data.txt", "data"},
      {"C:\\DATA.TXT", "data"},
      {"c:/data.txt", "data"},
      {"\\data.txt", "data"},
      {"mixed.txt", "mixed"},
      {"LON~KJ64.TEX", "long"},
      {"sub\\inner.txt", "inner"},
      {"SUB/DEEPER/DEEP.TXT", "deep"},
      {"sub\\..\\data.txt", "data"},
      {".\\sub\\.\\inner.txt", "inner"},
      {"sub\\deeper\\..\\..\\data.txt", "data"},
      {"NOSUCH\\..\\DATA.TXT", "data"}, // folded by the text
      {"nosuch\\deeper\\..\\.\\..\\sub\\inner.txt", "inner"},
      {"sub/../data.txt", "data"},
      {"sub/./inner.txt", "inner"},
      {"C:/data.txt", "data"},
      {"/data.txt", "data"},
      {"MYD~WHAM\\LETTER.TXT", "letter"},
      {"DATA.", "bare"},
      {"DATA", "bare"},
      {"datafilex.txt", "eight"}, // DOS cuts the name to 8 characters
      {"datafile.txtx", "eight"}, // and the extension to 3
      {"CON~UYWT.TXT", "not a device"},
  };
  Life([&] {
    for (const Case &c : cases)
      EXPECT_EQ(CONTENT(c.PATH), c.CONTENT) << c.PATH;
  });
}

TEST_F(DosFs, OpenErrors) {
  // The loop stops at 32 copies of "sub\", exactly 128 characters, and the file name makes it 137,
  // more than a DOS path may have.
  std::string tooLong;
  while (tooLong.size() < 128)
    tooLong += "sub\\";
  tooLong += "inner.txt";
  struct Case {
    std::string PATH;
    // 2 when the last part is not found, 3 when the way to it is wrong, 5 when it names a
    // directory, 15 when there is no such drive.
    UWORD ERROR;
  } cases[] = {
      {"nope.txt", 2},
      {"DATA.TX", 2},
      {"", 2},
      {"da?a.txt", 2},
      {"da*.txt", 2},
      {"long file name.text", 2},
      {"nope\\x.txt", 3},
      {"data.txt\\x", 3},
      {"..\\data.txt", 3},
      {"sub\\..\\..\\data.txt", 3},
      {"sub\\\\inner.txt", 3},
      {"\\\\server\\x", 3},
      {"s?b\\inner.txt", 3},
      {"con\\x", 3},
      {tooLong, 3},
      {"Q:\\data.txt", 15},
      {"1:data.txt", 15},
      {"sub", 5},
      {"sub\\", 5},
      {".", 5},
      {"sub\\deeper\\..", 5},
      {"C:\\", 5},
      {"C:", 5},
      {"dir.ext", 5},
  };
  Life([&] {
    for (const Case &c : cases)
      EXPECT_EQ(CONTENT(c.PATH.c_str()), "error " + std::to_string(c.ERROR))
          << c.PATH;
  });
}

TEST_F(DosFs, AccessAndSharingCodes) {
  // Bits 0 to 2 are the access (0 to 2), bit 3 must be clear, bits 4 to 6 are the sharing mode (0
  // to 4) and bit 7 is free. So 42h is valid, while 50h has sharing mode 5 and 08h sets bit 3.
  const UBYTE valid[] = {0x00, 0x01, 0x02, 0x10, 0x22, 0x30, 0x40, 0x42, 0x80};
  const UBYTE invalid[] = {0x03, 0x07, 0x08, 0x50, 0x62, 0x72};
  Life([&] {
    for (UBYTE al : valid) {
      UWORD h = 0;
      EXPECT_EQ(Open("data.txt", al, h), NOERROR) << int(al);
      Close(h);
    }
    for (UBYTE al : invalid) {
      UWORD h = 0;
      EXPECT_EQ(Open("data.txt", al, h), 12) << int(al);
    }
  });
}

TEST_F(DosFs, ReadOnlyFilesRefuseWriting) {
  Life([&] {
    UWORD h = 0;
    EXPECT_EQ(Open("ro.txt", 1, h), 5);
    EXPECT_EQ(Open("ro.txt", 2, h), 5);
    // The refusal must come before the file is emptied, which the next line checks.
    EXPECT_EQ(Create(0x3C, "ro.txt", 0, h), 5);
    EXPECT_EQ(CONTENT("ro.txt"), "kept");
    ASSERT_EQ(Open("data.txt", 0, h), NOERROR);
    EXPECT_EQ(Write(h, "x"), 5); // a handle opened for reading
    Close(h);
  });
  EXPECT_EQ(ytest::ReadFile(C / "ro.txt"), "kept");
  EXPECT_EQ(ytest::ReadFile(C / "data.txt"), "data");
}

// Points C:\\SHEET.WK1 at each of `targets` in turn, for as long as it
// lives: a process that swaps a symbolic link while a program opens it.
class SwappedLink {
public:
  // The constructor returns in the parent at once. The child stays in the loop until it is killed
  // or a host call fails, and then leaves through _Exit, so it never goes on into the test or its
  // clean-up.
  SwappedLink(const ytest::TempDir &dir, std::vector<std::string> targets) {
    PID = ::fork();
    if (PID != 0)
      return;
    for (std::size_t i = 0;; i = (i + 1) % targets.size()) {
      ::unlink((dir / ".swap").c_str());
      // The new link is made under a spare name and renamed over the old one. A rename replaces in
      // one step, so once sheet.wk1 exists it never goes missing between two targets.
      if (::symlink(targets[i].c_str(), (dir / ".swap").c_str()) != 0 ||
          ::rename((dir / ".swap").c_str(), (dir / "sheet.wk1").c_str()) != 0)
        std::_Exit(1);
    }
  }
  // The child does not end by itself, so it has to be killed before it is waited for. In the test
  // the object is destroyed before the fixture's folder, so nothing is swapping links while that
  // is removed.
  ~SwappedLink() {
    ::kill(PID, SIGKILL);
    ::waitpid(PID, nullptr, 0);
  }
  // A copy would kill and wait for the same process a second time.
  SwappedLink(const SwappedLink &) = delete;
  SwappedLink &operator=(const SwappedLink &) = delete;

private:
  pid_t PID;
};

// The rules are kept for what was opened, whatever the name led to when it
// was looked at: a handle is on a regular file, and one for writing on a
// file that the host lets be written. Root may write a read-only file on
// the host, so only root shows it.
TEST_F(DosFs, RulesHoldForTheFileOpenedThoughItsNameIsSwapped) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can open a read-only file for writing";
  ASSERT_EQ(::mkfifo((C / "fifo").c_str(), 0666), 0);
  // One target that may be opened in every way, one that may be read, and two that must be
  // refused.
  SwappedLink link(C, {"data.txt", "ro.txt", "sub", "fifo"});
  Life([&] {
    unsigned opened = 0, refused = 0;
    // Many rounds, so that some swaps fall between the look at the name and the open. By i % 3 a
    // round opens for reading (0), creates (1) or opens for reading and writing (2).
    for (int i = 0; i < 20000; ++i) {
      UWORD h = 0;
      bool writing = i % 3 != 0;
      UWORD error = i % 3 == 1 ? Create(0x3C, "sheet.wk1", 0, h)
                               : Open("sheet.wk1", writing ? 2 : 0, h);
      // A refusal is a proper answer here, since the link may lead to the directory, the pipe or
      // the read-only file at that moment.
      if (error) {
        ++refused;
        continue;
      }
      ++opened;
      struct stat st {};
      // Asks the open descriptor and not the name, which may lead to another file by now.
      ASSERT_EQ(::fstat(DOS_FILEOF(h)->FD, &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << i;
      EXPECT_TRUE(!writing || (st.st_mode & 0222) != 0) << i;
      Close(h);
    }
    // Unless both outcomes occurred, the loop has not put the rules to the test.
    EXPECT_GT(opened, 0u);
    EXPECT_GT(refused, 0u);
  });
  // A create that reached ro.txt through the link would have emptied it.
  EXPECT_EQ(ytest::ReadFile(C / "ro.txt"), "kept");
}

// With data.txt alone, DATA.TXT is that file; once other host names fold to
// it, it names none of them (not the first in some order), each is reached
// by its alias, and no program can create a fourth file under it.
TEST_F(DosFs, HostNamesThatFoldAlikeKeepOnlyTheirAliases) {
  Build(C.path(), {{"DATA.TXT", "upper"}, {"Data.txt", "mixed"}});
  Life([&] {
    UWORD h = 0;
    EXPECT_EQ(CONTENT("data.txt"), "error 2");
    // Both creating functions answer 5, even 5Bh, which gives 80 for a name that one existing file
    // has.
    EXPECT_EQ(Create(0x3C, "DATA.TXT", 0, h), 5);
    EXPECT_EQ(Create(0x5B, "data.txt", 0, h), 5);
    EXPECT_EQ(CONTENT("DAT~UNOR.TXT"), "upper");
    EXPECT_EQ(CONTENT("DAT~MXIF.TXT"), "mixed");
    EXPECT_EQ(CONTENT("DAT~2YFS.TXT"), "data");
  });
  EXPECT_EQ(ytest::ReadFile(C / "DATA.TXT"), "upper");
  EXPECT_EQ(ytest::ReadFile(C / "data.txt"), "data");
}

// A lookup of a name without "~" takes the host names' own names alone and
// leaves the aliases unmade; whatever it finds is what the directory's
// listing shows, names that several host names fold to and a host name
// that looks like another's alias included. The directory has just
// changed, so every call below builds its table afresh.
TEST_F(DosFs, LookupsFindWhatTheListingShows) {
  Build(C.path(), {{"DATA.TXT", "upper"},
                   {".profile", "profile"},
                   {"PRO~JSMX", "looks like an alias"},
                   {"ABC~1234.TXT", "own name with a tilde"},
                   {"café.wk1", "accented"}});
  Life([&] {
    auto hostOf = [](const std::string &name) {
      DOSFS_PATH path;
      std::string text = "C:\\" + name;
      UWORD error = DOSFS_RESOLVE(reinterpret_cast<const TEXT *>(text.c_str()),
                                  DOSFS_LAST::FILE, path);
      return error ? "error " + std::to_string(error) : path.HOSTNAME;
    };
    std::vector<DOSFS_ENTRY> listed;
    ASSERT_EQ(DOSFS_LIST(DOS_DRIVEC, C.path(), listed), 0);
    ASSERT_FALSE(listed.empty());
    for (const DOSFS_ENTRY &e : listed) {
      EXPECT_EQ(hostOf(e.DOSNAME), e.HOSTNAME) << e.DOSNAME;
      std::string own;
      ASSERT_EQ(DOSFS_DOSNAME(DOS_DRIVEC, C.path(), e.HOSTNAME, own), 0);
      EXPECT_EQ(own, e.DOSNAME) << e.HOSTNAME;
    }
    for (const char *withheld : {"DATA.TXT", "PRO~JSMX"})
      EXPECT_EQ(hostOf(withheld), "") << withheld; // no host name has it
    EXPECT_EQ(hostOf("ABC~1234.TXT"), "ABC~1234.TXT");
  });
}

// The table of DOS names of a directory that has not changed for a while
// is kept: a second lookup lists nothing (a failing listing does not reach
// it). Changes by another process are seen, as is a name they make shared.
TEST_F(DosFs, AKeptTableOfNamesFollowsChangesOnTheHost) {
  // SetUp has just written into the folder, and a table is kept only for a directory that has been
  // unchanged for a while.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // settle
  Life([&] {
    EXPECT_EQ(CONTENT("DATA.TXT"), "data");
    // From here each listing fails, so the second CONTENT can succeed only from the kept table.
    PC_INJECT(PC_FAULT{PC_OP::DIRECTORY, EIO, 0, PC_ALWAYS});
    EXPECT_EQ(CONTENT("DATA.TXT"), "data");
    // The renamed file can be found only by a new listing, so the fault has to go first.
    PC_CLEARFAULTS();
    fs::rename(C / "data.txt", C / "moved.txt");
    EXPECT_EQ(CONTENT("MOVED.TXT"), "data");
    EXPECT_EQ(CONTENT("DATA.TXT"), "error 2");
    // Moved.Txt and moved.txt both fold to MOVED.TXT, which from then on names neither.
    ytest::WriteFile(C / "Moved.Txt", "other");
    EXPECT_EQ(CONTENT("MOVED.TXT"), "error 2");
  });
}

TEST_F(DosFs, SymbolicLinksAreFollowedButDotDotIsTextual) {
  ytest::TempDir outside;
  Build(outside.path(), {{"far.txt", "far"}});
  fs::create_directory_symlink(outside.path(), C / "link");
  Life([&] {
    EXPECT_EQ(CONTENT("link\\far.txt"), "far");
    // By the text, link\.. is the root of C:. Followed on the host it would be the parent of the
    // outside folder, which has no data.txt of this tree.
    EXPECT_EQ(CONTENT("link\\..\\data.txt"), "data");
  });
}

// Only regular files are opened, of any size: a program sees at most the
// first 2 GiB - 1 bytes of one.
TEST_F(DosFs, OnlyRegularFilesOpenWhateverTheirSize) {
  ytest::WriteFile(C / "huge.dat", "");
  // The low 32 bits of 4 GiB are 0, so a size cut to 32 bits would make the seek to the end return
  // 0 and not 7FFFFFFFh.
  fs::resize_file(C / "huge.dat", 0x100000000ull);
  ASSERT_EQ(::mkfifo((C / "pipe").c_str(), 0666), 0);
  Life([&] {
    UWORD h = 0;
    ASSERT_EQ(Open("huge.dat", 2, h), NOERROR);
    EXPECT_EQ(POSITION(SEEK(h, 2, 0)), 0x7FFFFFFFu);
    Close(h);
    // A plain host open of a pipe with nobody at the other end can wait forever; all three access
    // codes must be refused with 5 instead.
    for (UBYTE al : {0, 1, 2})
      EXPECT_EQ(Open("pipe", al, h), 5) << int{al};
    EXPECT_EQ(Create(0x3C, "pipe", 0, h), 5);
    EXPECT_EQ(Open("Z:\\DEV\\NULL", 2, h), 5);
  });
}

// ---- Devices ----------------------------------------------------------------

// Each device opened by name has the device information word that DOS
// gives it: PRN and AUX those of handles 4 and 3.
TEST_F(DosFs, DeviceNamesAreDevicesInAnyDirectory) {
  constexpr UWORD CONSOLE = DOS_DI_CONIN | DOS_DI_CONOUT;
  struct Case {
    const char *PATH;
    UWORD INFO;
  } cases[] = {
      {"NUL", 0x8084},      {"nul.txt", 0x8084},
      {"sub\\NUL", 0x8084}, {"C:\\SUB\\nul.dat", 0x8084},
      {"PRN", 0xA8C0},      {"aux.x", 0x80C0},
      {"CON", 0x80D3},
  };
  ytest::LifeResult r = Life([&] {
    for (const Case &c : cases) {
      UWORD h = 0;
      ASSERT_EQ(Open(c.PATH, 2, h), NOERROR) << c.PATH;
      EXPECT_EQ(DeviceInfo(h), c.INFO) << c.PATH;
      EXPECT_EQ(Write(h, c.INFO & CONSOLE ? "on the console" : "lost"),
                NOERROR);
      if (!(c.INFO & CONSOLE)) {
        EXPECT_EQ(READALL(h), "") << c.PATH;
      }
      Close(h);
    }
    UWORD h = 0;
    EXPECT_EQ(Open("nope\\NUL", 0, h), 3);
    EXPECT_EQ(Create(0x3C, "NUL", 0, h), NOERROR);
    Close(h);
    EXPECT_EQ(Create(0x5B, "sub\\con.txt", 0, h), NOERROR);
    Close(h);
  });
  EXPECT_EQ(r.out, "on the console");
  EXPECT_FALSE(HostHas("NUL"));
  EXPECT_FALSE(fs::exists(C / "sub/CON.TXT"));
}

// ---- Creating files ---------------------------------------------------------

TEST_F(DosFs, CreatedFilesGetTheirDosNameOnTheHost) {
  Life([&] {
    struct Case {
      const char *PATH;
      UBYTE FUNCTION;
    } cases[] = {{"new.txt", 0x3C},
                 {"sub\\made.dat", 0x3C},
                 {"fresh", 0x5B},
                 {"\x86ngstr\x94m.txt", 0x5B}};
    // Each file gets its own path as content, so a file created under a wrong name is noticed. The
    // bytes above 7Fh are code page 850 in the program, while host names are UTF-8.
    for (const Case &c : cases) {
      UWORD h = 0;
      ASSERT_EQ(Create(c.FUNCTION, c.PATH, 0, h), NOERROR) << c.PATH;
      EXPECT_EQ(Write(h, c.PATH), NOERROR);
      Close(h);
      EXPECT_EQ(CONTENT(c.PATH), c.PATH);
    }
  });
  EXPECT_EQ(ytest::ReadFile(C / "NEW.TXT"), "new.txt");
  EXPECT_EQ(ytest::ReadFile(C / "sub/MADE.DAT"), "sub\\made.dat");
  EXPECT_EQ(ytest::ReadFile(C / "FRESH"), "fresh");
  EXPECT_EQ(ytest::ReadFile(C / "\xC3\x85NGSTROM.TXT"), "\x86ngstr\x94m.txt");
  EXPECT_FALSE(HostHas("new.txt"));
}

// The host name stays data.txt: the create finds the existing file by its DOS name and makes no
// second one in capitals.
TEST_F(DosFs, CreateEmptiesAnExistingFileUnderItsHostName) {
  Life([&] {
    UWORD h = 0;
    ASSERT_EQ(Create(0x3C, "DATA.TXT", 0, h), NOERROR);
    EXPECT_EQ(Write(h, "new"), NOERROR);
    Close(h);
    ASSERT_EQ(Create(0x3C, "LON~KJ64.TEX", 0, h), NOERROR);
    Close(h);
  });
  EXPECT_EQ(ytest::ReadFile(C / "data.txt"), "new");
  EXPECT_FALSE(HostHas("DATA.TXT"));
  EXPECT_EQ(fs::file_size(C / "long file name.text"), 0u);
}

// Attributes 08h and 10h would ask for a volume label or a directory, which a create refuses with
// 5. For the existing directory sub, 3Ch answers 5 but 5Bh answers 80.
TEST_F(DosFs, CreateErrors) {
  struct Case {
    const char *PATH;
    UBYTE FUNCTION;
    UWORD ATTRIBUTES;
    UWORD ERROR;
  } cases[] = {
      {"nope\\x.txt", 0x3C, 0, 3},
      {"a?b", 0x3C, 0, 3},
      {"", 0x3C, 0, 3},
      {"a b", 0x5B, 0, 3},
      {"sub", 0x3C, 0, 5},
      {"sub\\", 0x3C, 0, 5},
      {"dir.ext", 0x3C, 0, 5},
      {"x.lbl", 0x3C, 0x08, 5},
      {"x.dir", 0x3C, 0x10, 5},
      {"data.txt", 0x5B, 0, 80},
      {"DATA.TXT", 0x5B, 0, 80},
      {"LON~KJ64.TEX", 0x5B, 0, 80},
      {"sub", 0x5B, 0, 80},
      {"Q:x", 0x5B, 0, 15},
  };
  Life([&] {
    for (const Case &c : cases) {
      UWORD h = 0;
      EXPECT_EQ(Create(c.FUNCTION, c.PATH, c.ATTRIBUTES, h), c.ERROR)
          << c.PATH << " " << int(c.FUNCTION);
    }
  });
  EXPECT_EQ(ytest::ReadFile(C / "data.txt"), "data");
  EXPECT_FALSE(HostHas("X.LBL"));
  EXPECT_FALSE(HostHas("X.DIR"));
}

TEST_F(DosFs, CreatedReadOnlyFileIsWritableThroughItsHandleOnly) {
  Life([&] {
    UWORD h = 0;
    ASSERT_EQ(Create(0x3C, "lock.txt", 0x01, h), NOERROR);
    EXPECT_EQ(Write(h, "once"), NOERROR);
    Close(h);
    // The read-only attribute binds the next open, not the handle that created the file.
    EXPECT_EQ(Open("lock.txt", 2, h), 5);
    EXPECT_EQ(CONTENT("lock.txt"), "once");
  });
  EXPECT_EQ(fs::status(C / "LOCK.TXT").permissions() & fs::perms::all &
                (fs::perms::owner_write | fs::perms::group_write |
                 fs::perms::others_write),
            fs::perms::none);
}

// ---- Host failures ----------------------------------------------------------

TEST_F(DosFs, HostFailuresBecomeDosErrors) {
  struct Case {
    PC_OP OP;
    int ERROR;
    UBYTE FUNCTION;
    const char *PATH;
    UWORD DOSERROR;
  } cases[] = {
      {PC_OP::OPEN, EROFS, 0x3C, "new.txt", 83}, // write protection: critical
      {PC_OP::OPEN, EROFS, 0x3D, "data.txt", 83},
      {PC_OP::DIRECTORY, EIO, 0x3D, "data.txt", 83},
      {PC_OP::STAT, EIO, 0x3D, "sub\\inner.txt", 83},
      {PC_OP::DIRECTORY, EACCES, 0x3D, "data.txt", 5},
      {PC_OP::OPEN, EMFILE, 0x3D, "data.txt", 4},
      {PC_OP::OPEN, EEXIST, 0x5B, "new.txt", 80},
  };
  ytest::LifeResult r = Life([&] {
    for (const Case &c : cases) {
      // One fault for each case; it strikes the next host operation of that kind.
      PC_INJECT(PC_FAULT{c.OP, c.ERROR});
      UWORD h = 0;
      UWORD error = c.FUNCTION == 0x3D ? Open(c.PATH, 2, h)
                                       : Create(c.FUNCTION, c.PATH, 0, h);
      EXPECT_EQ(error, c.DOSERROR) << c.PATH << " " << int(c.FUNCTION);
      // Nothing pending proves that the call reached the faulty operation and did not fail for
      // another reason.
      EXPECT_EQ(PC_PENDINGFAULTS(), 0u);
      PC_CLEARFAULTS();
    }
  });
  EXPECT_NE(r.err.find("Write protect error writing drive C"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(HostHas("NEW.TXT"));
}

TEST_F(DosFs, DiskResetPutsOpenFilesOnTheirDisk) {
  Life([&] {
    UWORD h = 0;
    ASSERT_EQ(Create(0x3C, "new.txt", 0, h), NOERROR);
    ASSERT_EQ(Write(h, "kept"), NOERROR);
    // The fault is a probe: it is used up only if the reset really syncs the open file.
    PC_INJECT(PC_FAULT{PC_OP::SYNC, EIO}); // the sync that 0Dh asks for
    Y_REGS r{};
    r.AX = 0x0D00;
    EXPECT_EQ(CALL(r), NOERROR); // a disk reset reports nothing
    EXPECT_EQ(PC_PENDINGFAULTS(), 0u);
    Close(h);
  });
  EXPECT_EQ(ytest::ReadFile(C / "NEW.TXT"), "kept");
}

// Answers a critical error with 1, retry, in AL and leaves AH as it was.
void RETRY(PC_FRAME *f) { f->REGS.AX = (f->REGS.AX & 0xFF00) | 1; }

TEST_F(DosFs, ACriticalErrorIsRetriedAsTheHandlerAnswers) {
  Life([&] {
    Y_REGS r{};
    r.AX = 0x2524;
    // Function 2524h installs the handler for INT 24h, here as a plain function pointer in DX.
    r.DX = reinterpret_cast<Y_ARG>(&RETRY);
    ASSERT_EQ(CALL(r), NOERROR);
    // The open fails twice and succeeds at the third try, so the handler has to be asked again
    // after a retry that fails.
    PC_INJECT(PC_FAULT{PC_OP::OPEN, EIO, 0, 2});
    UWORD h = 0;
    ASSERT_EQ(Create(0x3C, "new.txt", 0, h), NOERROR);
    Close(h);
  });
  EXPECT_TRUE(HostHas("NEW.TXT"));
}

// With every handle taken, DOS refuses at once: no file is made, and an
// existing one is not emptied.
TEST_F(DosFs, AFullHandleTableLeavesTheHostAsItWas) {
  Life([&] {
    UWORD h = 0;
    // Opens without closing until DOS refuses; the handles stay taken until the life ends.
    while (Open("data.txt", 0, h) == NOERROR) {
    }
    EXPECT_EQ(Open("data.txt", 0, h), 4);
    EXPECT_EQ(Create(0x3C, "new.txt", 0, h), 4);
    EXPECT_EQ(Create(0x5B, "fresh", 0, h), 4);
    EXPECT_EQ(Create(0x3C, "mixed.txt", 0, h), 4);
  });
  EXPECT_FALSE(HostHas("NEW.TXT"));
  EXPECT_FALSE(HostHas("FRESH"));
  EXPECT_EQ(ytest::ReadFile(C / "MiXeD.TxT"), "mixed");
}

// ---- Current drive and directory --------------------------------------------

TEST_F(DosFs, ChangesDirectoryAsDosDoes) {
  // The steps build on each other: each starts in the directory that the one before left, and a
  // failed step must leave it unchanged.
  struct Step {
    const char *PATH;
    UWORD ERROR;
    const char *CWD; // after the step
  } steps[] = {
      {"sub", 0, "SUB"},
      {"deeper", 0, "SUB\\DEEPER"},
      {".", 0, "SUB\\DEEPER"},
      {"..", 0, "SUB"},
      {"..\\..", 3, "SUB"},
      {"nope", 3, "SUB"},
      {"inner.txt", 3, "SUB"},
      {"\\", 0, ""},
      {"sub\\", 0, "SUB"},
      {"\\sub\\deeper\\", 0, "SUB\\DEEPER"},
      {"/sub/deeper", 0, "SUB\\DEEPER"},
      {"C:\\MYD~WHAM", 0, "MYD~WHAM"},
      {"C:\\", 0, ""},
      {"", 3, ""},
      {"s*", 3, ""},
      {"data.txt", 3, ""},
      {"NUL", 3, ""},
      {"Q:\\", 15, ""},
      {"nope\\..\\sub", 0, "SUB"}, // "." and ".." folded before any lookup
      {"/sub/./deeper", 0, "SUB\\DEEPER"},
      {"C:/", 0, ""},
      {"s?b\\..\\sub", 3, ""},
  };
  Life([&] {
    EXPECT_EQ(Cwd(0), "");
    for (const Step &s : steps) {
      EXPECT_EQ(Chdir(s.PATH), s.ERROR) << s.PATH;
      EXPECT_EQ(Cwd(0), s.CWD) << s.PATH;
      // Drive 3 is C:, the current drive, so it must give the same answer as 0.
      EXPECT_EQ(Cwd(3), s.CWD) << s.PATH;
    }
  });
}

TEST_F(DosFs, RelativePathsStartAtTheCurrentDirectory) {
  Life([&] {
    ASSERT_EQ(Chdir("sub"), NOERROR);
    EXPECT_EQ(CONTENT("inner.txt"), "inner");
    // A drive letter without a backslash starts at that drive's current directory, not at its
    // root.
    EXPECT_EQ(CONTENT("C:inner.txt"), "inner");
    EXPECT_EQ(CONTENT("deeper\\deep.txt"), "deep");
    EXPECT_EQ(CONTENT("..\\data.txt"), "data");
    EXPECT_EQ(CONTENT("\\data.txt"), "data");
    EXPECT_EQ(CONTENT("..\\..\\data.txt"), "error 3");
    UWORD h = 0;
    ASSERT_EQ(Create(0x3C, "here.txt", 0, h), NOERROR);
    Close(h);
  });
  EXPECT_TRUE(fs::exists(C / "sub/HERE.TXT"));
}

TEST_F(DosFs, CurrentDirectoryFitsFunction47h) {
  std::string path;
  // The trailing slash makes Build create directories, eight levels deep. The buffer of function
  // 47h holds 64 bytes, which leaves 63 characters beside the final zero.
  for (int level = 0; level < 8; ++level)
    path += std::string(8, static_cast<char>('a' + level)) + "/";
  Build(C.path(), {{path, ""}});
  Life([&] {
    // Seven levels of eight characters are 62 characters; eight are 71.
    ASSERT_EQ(Chdir("aaaaaaaa\\bbbbbbbb\\cccccccc\\dddddddd\\eeeeeeee\\ffffffff"
                    "\\gggggggg"),
              NOERROR);
    EXPECT_EQ(Cwd(0).size(), 62u);
    // The directory exists on the host; it is refused because its path would not fit.
    EXPECT_EQ(Chdir("hhhhhhhh"), 3);
    EXPECT_EQ(Cwd(0).size(), 62u);
  });
}

TEST_F(DosFs, DrivesCAndZAndTheCurrentDrive) {
  Life([&] {
    EXPECT_EQ(CurrentDrive(), 2);
    EXPECT_EQ(Cwd(26), "");
    // Each drive has its own current directory: this changes that of Z: while C: stays the current
    // drive.
    EXPECT_EQ(Chdir("Z:\\tmp"), NOERROR);
    EXPECT_EQ(Cwd(26), "TMP");
    EXPECT_EQ(Cwd(0), "");
    EXPECT_EQ(CurrentDrive(), 2);
    // 25 is Z: counted from 0; the same drive is 26 for Cwd, which counts from 1.
    EXPECT_EQ(SelectDrive(25), 26);
    EXPECT_EQ(CurrentDrive(), 25);
    EXPECT_EQ(Cwd(0), "TMP");
    EXPECT_EQ(SelectDrive(16), 26); // Q: does not exist: nothing changes
    EXPECT_EQ(CurrentDrive(), 25);
    EXPECT_EQ(Cwd(17), "error 15");
    EXPECT_EQ(SelectDrive(2), 26);
    EXPECT_EQ(CONTENT("data.txt"), "data");
  });
}

TEST_F(DosFs, DrivesFromTheSetting) {
  ytest::TempDir d, e;
  Build(d.path(), {{"x.txt", "on d"}});
  Build(e.path(), {{"x.txt", "on e"}});
  Life(
      [&] {
        EXPECT_EQ(CONTENT("D:\\X.TXT"), "on d");
        EXPECT_EQ(CONTENT("e:x.txt"), "on e");
        // The setting puts C: on the folder sub, so data.txt in its parent is out of reach and
        // inner.txt lies in the root. An empty entry between semicolons and a lower-case letter
        // are accepted.
        EXPECT_EQ(CONTENT("C:data.txt"), "error 2");
        EXPECT_EQ(CONTENT("C:inner.txt"), "inner");
        SelectDrive(3);
        EXPECT_EQ(CurrentDrive(), 3);
        EXPECT_EQ(CONTENT("x.txt"), "on d");
        EXPECT_EQ(Cwd(4), "");
        EXPECT_EQ(CONTENT("F:x.txt"), "error 15");
      },
      {{"YPC_DRIVES",
        "D=" + d.path() + ";e=" + e.path() + ";;C=" + (C / "sub")}});
}

TEST_F(DosFs, MalformedDriveSettingsStopTheRun) {
  std::string file = C / "data.txt";
  // In order: no "=", no path, a digit for a letter, two letters, a path that does not exist, the
  // same letter twice, and a file in place of a directory.
  const std::string settings[] = {
      "D",         "C=", "1=/tmp", "DD=/tmp", "D=/nope/nope", "D=/tmp;d=/tmp",
      "D=" + file,
  };
  for (const std::string &s : settings) {
    ytest::LifeResult r = LIVE([] {}, INDIR(C.path(), {{"YPC_DRIVES", s}}));
    EXPECT_EQ(r.exitCode, 1) << s;
    EXPECT_NE(r.err.find("YPC_DRIVES"), std::string::npos) << s << r.err;
  }
}

// ---- The command tail -------------------------------------------------------

std::string Tail() {
  // The program prefix at segment 1000h has the tail's length at 80h and its text from 81h. The
  // string is cut by that length and not at an end mark.
  auto *psp = static_cast<const UBYTE *>(PC_REALPTR(0x1000, 0, 0x100));
  return std::string(reinterpret_cast<const char *>(psp + 0x81), psp[0x80]);
}

TEST(CommandTail, IsCodePage850) {
  ytest::LifeResult r = LIVE(
      [] {
        // The tail starts with a blank and has one between arguments. The literal is split before
        // "5", which would otherwise be read as part of the hex escape.
        EXPECT_EQ(Tail(), " caf\x82 \x9C"
                          "5");
      },
      WITHARGS({"caf\xC3\xA9", "\xC2\xA3"
                               "5"}));
  EXPECT_EQ(r.exitCode, 0);
}

TEST(CommandTail, LengthIsCountedInCodePage850) {
  std::string fits, tooLong;
  // 125 letters take 250 bytes in UTF-8 but 125 in code page 850; with the leading blank the tail
  // has 126, the most that is accepted. One letter more stops the run.
  for (int i = 0; i < 125; ++i)
    fits += "\xC3\xA9";
  tooLong = fits + "\xC3\xA9";
  ytest::LifeResult r =
      LIVE([] { EXPECT_EQ(Tail().size(), 126u); }, WITHARGS({fits}));
  EXPECT_EQ(r.exitCode, 0);
  r = LIVE([] {}, WITHARGS({tooLong}));
  EXPECT_EQ(r.exitCode, 1);
}

TEST(CommandTail, RefusesCharactersWithoutACodePage850Form) {
  // The first is the euro sign, which code page 850 lacks; the second is not valid UTF-8 at all.
  for (const char *word : {"\xE2\x82\xAC", "\xFF"}) {
    ytest::LifeResult r = LIVE([] {}, WITHARGS({word}));
    EXPECT_EQ(r.exitCode, 1) << word;
    EXPECT_NE(r.err.find("code page 850"), std::string::npos) << r.err;
  }
}

} // namespace
