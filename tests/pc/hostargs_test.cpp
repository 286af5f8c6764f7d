// Host words on the command line, as a program on the library receives them:
// the DOS name it is given and the host file it changes when it opens that
// name as the worksheet tool does (".WK1" added to a name without one).
#include "cases.h"
#include "doscall.h"
#include "dosfs/dosfs.h"
#include "file/y_file.h"
#include "host/host.h"
#include "start/hostargs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace doscall;

namespace {

namespace fs = std::filesystem;

// Host names of the tree, relative to its root; each file holds its name.
const char *const FILES[] = {
    "data.wk1",
    "cafe.wk1",
    "caf\xC3\xA9.wk1", // café.wk1
    "quarterly report.wk1",
    "quarterly_report_2026.wk1",
    "quarterl.wk1",
    "\xE2\x82\xACuro.wk1", // €uro.wk1: the euro sign is not in code page 850
    "con.wk1",
    "sheets/q3.wk1",
    "pair/Q.wk1",
    "pair/q.wk1",
    ("aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/hhhhhhhh/"
     "x.wk1"),
    // Directory parts of 64 and 65 characters, a backslash at each end.
    "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/y.wk1",
    "aaaaaaa/bbbbbbb/ccccccc/ddddddd/eeeeeee/fffffff/ggggggg/hhhhhhh/z.wk1",
    "trio/data.wk1",
    "trio/Data.wk1",
    "trio/DATA.wk1",
    "sheets.wk1", // beside the directory sheets
    "par.wk1",
    "par/cwd/keep.txt",
    "t.wk1",
    "c:t.wk1",    // host names that DOS reads as a drive, a node prefix
    "loc::t.wk1", // and a directory
    "sub\\t.wk1",
    "sub/t.wk1",
};

// The tree: ROOT (the life's C: unless it runs below), and a directory
// elsewhere that links lead to.
class HostArgs {
public:
  HostArgs() {
    for (const char *name : FILES) {
      fs::create_directories(fs::path(ROOT / name).parent_path());
      ytest::WriteFile(ROOT / name, name);
    }
    ytest::WriteFile(ELSEWHERE / "far.wk1", "far");
    fs::create_symlink("sheets/q3.wk1", ROOT / "link.wk1");
    fs::create_symlink("sheets", ROOT / "linkdir");
    fs::create_symlink(ELSEWHERE.path(), ROOT / "away");
    fs::create_symlink(ELSEWHERE / "far.wk1", ROOT / "outside.wk1");
  }
  // "@" and "%" at the start of a word stand for the root and the directory
  // elsewhere.
  std::string Expand(const std::string &word) const {
    if (!word.empty() && (word[0] == '@' || word[0] == '%'))
      return (word[0] == '@' ? ROOT.path() : ELSEWHERE.path()) + word.substr(1);
    return word;
  }
  // Every file of both directories and what it holds.
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> files;
    for (const ytest::TempDir *dir : {&ROOT, &ELSEWHERE})
      for (const auto &e : fs::recursive_directory_iterator(dir->path()))
        if (e.is_regular_file() && !e.is_symlink())
          files[e.path()] = ytest::ReadFile(e.path());
    return files;
  }
  ytest::TempDir ROOT, ELSEWHERE;
};

// The DOS name that the stand-in's DOS gives host entry `name` of `dir`.
std::string DOSNAMEIN(const std::string &dir, const std::string &name) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::vector<std::string> dos = DOSNAME_ASSIGN(names);
  auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? "" : dos[at - names.begin()];
}

struct ArgCase {
  const char *what;
  std::vector<std::string> args;
  std::string cwd; // below the root; C: is this directory
  // The word the program receives, in UTF-8; "<name>" at its end stands for
  // the DOS name of host file `name` of C:'s root. Empty: refused, and the
  // message holds each of `says` ("@" for the root).
  std::string received;
  std::string changed; // the host file that the program empties, or none
  std::vector<std::string> beside = {}; // more host files in C:'s root
  std::vector<std::string> says = {};
};

void PrintTo(const ArgCase &c, std::ostream *os) { *os << c.what; }

std::string Received(const HostArgs &tree, const ArgCase &c) {
  std::size_t open = c.received.find('<');
  if (open == std::string::npos)
    return tree.Expand(c.received);
  std::string name = c.received.substr(open + 1, c.received.size() - open - 2);
  return c.received.substr(0, open) + DOSNAMEIN(tree.ROOT / c.cwd, name);
}

std::string Tail() {
  auto *psp = static_cast<const UBYTE *>(PC_REALPTR(0x1000, 0, 0x100));
  return std::string(reinterpret_cast<const char *>(psp + 0x81), psp[0x80]);
}

// What the tool does with its word: the name completed with ".WK1", opened
// for reading and writing and cut at 0.
void CUTTHEWORD() {
  TEXT spec[Y_FSPECSIZE];
  if (Y_FPARSE(Tail().substr(1).c_str(), ".WK1", spec, nullptr) != 0)
    return;
  Y_REGS r{};
  r.AX = 0x3D02;
  r.DX = Y_PTRARG(spec + 5); // behind "LOC::"
  if (CALL(r) != 0)
    return;
  UWORD handle = static_cast<UWORD>(r.AX);
  EXPECT_TRUE(WRITE(handle, "").OK);
  EXPECT_TRUE(CLOSE(handle).OK);
}

class HostWord : public ::testing::TestWithParam<ArgCase> {};

TEST_P(HostWord, ReachesTheFileItNamesOrIsRefused) {
  const ArgCase &c = GetParam();
  HostArgs tree;
  for (const std::string &name : c.beside)
    ytest::WriteFile(tree.ROOT / name, name);
  ytest::LifeOptions options = INDIR(tree.ROOT / c.cwd);
  for (const std::string &arg : c.args)
    options.args.push_back(tree.Expand(arg));
  std::string expected;
  ASSERT_TRUE(CP850_FROMUTF8(Received(tree, c), expected));
  std::map<std::string, std::string> before = tree.Contents();
  ytest::LifeResult r = LIVE(
      [&] {
        EXPECT_EQ(Tail(), " " + expected);
        CUTTHEWORD();
      },
      options);
  std::map<std::string, std::string> after = before;
  if (!c.changed.empty())
    after[tree.Expand(c.changed[0] == '%' ? c.changed : "@/" + c.changed)] = "";
  EXPECT_EQ(tree.Contents(), after);
  EXPECT_EQ(r.exitCode, c.received.empty() ? 1 : 0) << r.err;
  if (c.received.empty()) {
    EXPECT_EQ(r.err.find("command line"), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  for (std::string text : c.says) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;)
      text.replace(at, 1, tree.ROOT.path());
    EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
  }
}

const std::string DEEP =
    "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/hhhhhhhh/"
    "x.wk1";
const std::string FULLDEPTH =
    "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/y.wk1";
const std::string PASTDEPTH =
    "aaaaaaa/bbbbbbb/ccccccc/ddddddd/eeeeeee/fffffff/ggggggg/hhhhhhh/z.wk1";

INSTANTIATE_TEST_SUITE_P(
    Table, HostWord,
    ::testing::Values(
        ArgCase{"a name valid on both sides",
                {"data.wk1"},
                "",
                "data.wk1",
                "data.wk1"},
        ArgCase{"a DOS name of no host file", {"data"}, "", "data", "data.wk1"},
        ArgCase{"beside an editor's backup",
                {"DATA"},
                "",
                "DATA",
                "data.wk1",
                {"DATA.WK1~"}},
        ArgCase{"beside a long extension",
                {"DATA"},
                "",
                "DATA",
                "data.wk1",
                {"DATA.orig"}},
        ArgCase{"beside a long lower-case extension",
                {"DATA"},
                "",
                "DATA",
                "data.wk1",
                {"data.xlsx"}},
        ArgCase{"beside a longer extension",
                {"DATA"},
                "",
                "DATA",
                "data.wk1",
                {"DATA.backup"}},
        ArgCase{"beside two extensions",
                {"DATA"},
                "",
                "DATA",
                "data.wk1",
                {"DATA.WK1.bak"}},
        ArgCase{"beside a hidden swap file",
                {"DATA"},
                "",
                "DATA",
                "data.wk1",
                {".DATA.WK1.swp"}},
        ArgCase{"beside a DOS backup",
                {"DATA"},
                "",
                "DATA",
                "data.wk1",
                {"DATA.BAK"}},
        ArgCase{"beside another short extension",
                {"DATA"},
                "",
                "DATA",
                "data.wk1",
                {"data.csv"}},
        ArgCase{"relative",
                {"sheets/q3.wk1"},
                "",
                "C:\\SHEETS\\Q3.WK1",
                "sheets/q3.wk1"},
        ArgCase{"absolute",
                {"@/sheets/q3.wk1"},
                "",
                "C:\\SHEETS\\Q3.WK1",
                "sheets/q3.wk1"},
        ArgCase{"absolute, outside C:",
                {"%/far.wk1"},
                "",
                "D:\\FAR.WK1",
                "%/far.wk1"},
        ArgCase{"dot dot below C",
                {"sheets/../data.wk1"},
                "",
                "C:\\DATA.WK1",
                "data.wk1"},
        ArgCase{"dot dot above C",
                {"../data.wk1"},
                "sheets",
                "D:\\DATA.WK1",
                "data.wk1"},
        ArgCase{"blanks",
                {"quarterly report.wk1"},
                "",
                "C:\\<quarterly report.wk1>",
                "quarterly report.wk1"},
        ArgCase{"a long name",
                {"quarterly_report_2026.wk1"},
                "",
                "C:\\<quarterly_report_2026.wk1>",
                "quarterly_report_2026.wk1"},
        ArgCase{"an accent beside its plain twin",
                {"caf\xC3\xA9.wk1"},
                "",
                "C:\\<caf\xC3\xA9.wk1>",
                "caf\xC3\xA9.wk1"},
        ArgCase{"the plain twin, whose 8.3 name is shared",
                {"cafe"},
                "",
                "",
                "",
                {},
                {"\"cafe\" stands for the host file @/cafe.wk1",
                 "DOS would open CAFE.WK1, which is no file",
                 "type cafe.wk1 instead"}},
        ArgCase{"an accent that DOS would fold onto the twin",
                {"caf\xC3\xA9"},
                "",
                "",
                "",
                {},
                {"the host file @/caf\xC3\xA9.wk1", "CAFE.WK1",
                 "type caf\xC3\xA9.wk1 instead"}},
        ArgCase{"a character code page 850 lacks",
                {"\xE2\x82\xACuro.wk1"},
                "",
                "C:\\<\xE2\x82\xACuro.wk1>",
                "\xE2\x82\xACuro.wk1"},
        ArgCase{"a device's name", {"con.wk1"}, "", "C:\\<con.wk1>", "con.wk1"},
        ArgCase{
            "a link to a file", {"link.wk1"}, "", "link.wk1", "sheets/q3.wk1"},
        ArgCase{"a linked directory",
                {"linkdir/q3.wk1"},
                "",
                "C:\\SHEETS\\Q3.WK1",
                "sheets/q3.wk1"},
        ArgCase{"a link to a directory elsewhere",
                {"away/far.wk1"},
                "",
                "D:\\FAR.WK1",
                "%/far.wk1"},
        ArgCase{"a link to a file elsewhere",
                {"outside.wk1"},
                "",
                "outside.wk1",
                "%/far.wk1"},
        ArgCase{"a directory", {"sheets/"}, "", "C:\\SHEETS\\", ""},
        ArgCase{"the parent directory, outside C:",
                {".."},
                "par/cwd",
                "D:\\PAR\\",
                ""},
        ArgCase{"a drive that the host reads as part of a name",
                {"c:t"},
                "",
                "",
                ""},
        ArgCase{"a node prefix that the host reads as part of a name",
                {"loc::t"},
                "",
                "",
                ""},
        ArgCase{"a backslash that the host reads as part of a name",
                {"sub\\t"},
                "",
                "",
                ""},
        ArgCase{"a drive and a node prefix that name no host file",
                {"loc::c:data"},
                "",
                "loc::c:data",
                "data.wk1"},
        ArgCase{"the current directory", {"."}, "", "C:\\", ""},
        ArgCase{
            "a missing file", {"sheets/none.wk1"}, "", "sheets/none.wk1", ""},
        ArgCase{"a host path that DOS reads ignoring case",
                {"SHEETS/Q3.WK1"},
                "",
                "SHEETS/Q3.WK1",
                ""},
        ArgCase{"a directory too deep for DOS", {DEEP}, "", "D:\\X.WK1", DEEP},
        ArgCase{
            "a directory as deep as DOS goes",
            {FULLDEPTH},
            "",
            "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\"
            "GGGGGGGG\\Y.WK1",
            FULLDEPTH},
        ArgCase{"a directory one character too deep for DOS",
                {PASTDEPTH},
                "",
                "D:\\Z.WK1",
                PASTDEPTH},
        ArgCase{"names that differ in case only",
                {"pair/q"},
                "",
                "",
                "",
                {},
                {"type @/pair/q.wk1 instead"}},
        // None of the three is DATA.WK1 to DOS, so DOS finds no such file.
        ArgCase{"a spelling of none of several names that differ in case",
                {"dAtA"},
                "trio",
                "dAtA",
                ""},
        ArgCase{"a name DOS would cut to another file",
                {"quarterly"},
                "",
                "",
                "",
                {},
                {"\"quarterly\" names no host file",
                 "DOS would open QUARTERL.WK1, the host file @/quarterl.wk1"}},
        ArgCase{"a name to type quoted for the shell",
                {"it's"},
                "",
                "",
                "",
                {"it's.wk1", "IT'S.WK1"},
                {"type 'it'\\''s.wk1' instead"}},
        ArgCase{"an absolute path that DOS reads below C:",
                {"/sheets/q3.wk1"},
                "",
                "",
                ""},
        ArgCase{"a tail that becomes too long",
                std::vector<std::string>(8, "sheets/q3.wk1"), "", "", ""}),
    ytest::NameByWhat());

// An unchanged word many directories deep in a directory of many names:
// DOS's reading of it lists each directory it passes once, not once for
// each prefix of the word. The listings are counted by a fault that waits
// for that many directory operations.
TEST(HostWordReading, ListsEachDirectoryOnce) {
  constexpr int NAMES = 2000, DEPTH = 40;
  ytest::TempDir root;
  for (int i = 0; i < NAMES; ++i)
    ytest::WriteFile(root / ("f" + std::to_string(i)), "");
  std::string host = "d", word = "D";
  for (int i = 1; i < DEPTH; ++i) {
    host += "/d";
    word += "/D";
  }
  fs::create_directories(root / host);
  ytest::WriteFile(root / (host + "/x.wk1"), "x");
  word += "/X.WK1"; // names nothing on the host, which keeps case
  ytest::LifeResult r = LIVE(
      [&] {
        // Armed for the operation after some five listings of the root:
        // still armed at the end when there were fewer.
        PC_INJECT(PC_FAULT{PC_OP::DIRECTORY, EIO, 5 * NAMES});
        std::vector<std::string> words{"karvo", word};
        std::vector<char *> argv = ytest::Argv(words);
        std::string tail, error;
        EXPECT_TRUE(HOSTARGS_TAIL(2, argv.data(), tail, error)) << error;
        EXPECT_EQ(tail, " " + word);
        EXPECT_EQ(PC_PENDINGFAULTS(), 1u);
        PC_CLEARFAULTS();
      },
      INDIR(root.path()));
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

} // namespace
