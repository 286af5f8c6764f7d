// The tool on real worksheets written by other spreadsheet programs: each,
// with a tail of some kind appended, must come back byte for byte as it was.
#include "cases.h"
#include "karvo_run.h"
#include "life.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using ktest::CELL;
using ktest::END;
using ktest::Record;
using ytest::ReadFile;
using ytest::TempDir;
using ytest::WriteFile;

// The cast to unsigned char matters: passing a negative char straight to std::tolower is undefined
// behaviour.
std::string LOWER(std::string text) {
  for (char &ch : text)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}
std::string UPPER(std::string text) {
  for (char &ch : text)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

struct SheetFile {
  std::string source; // which folder it came from
  fs::path path;
  // The shared files may be lower case or not 8.3; the copy gets a DOS name.
  std::string DOSNAME() const {
    // Only the extension is kept, so budget.wks is copied as SHEET.WKS. One fixed stem is enough
    // because each test has a directory of its own.
    return "SHEET" + UPPER(path.extension().string());
  }
};

// Worksheets kept outside the repository (the CMake option
// YLIB_SHARED_FIXTURES): used when the folder is there.
const fs::path SHAREDSHEETS = fs::path(SHARED_FIXTURES_DIR) / "wk1";

// Runs while the tests are being registered, not inside one, so a missing folder is skipped
// without a failure and adds no cases.
std::vector<SheetFile> LISTSHEETS() {
  const std::pair<const char *, fs::path> folders[] = {
      {"bundled", fs::path(FIXTURES_DIR) / "wk1"}, {"shared", SHAREDSHEETS}};
  std::vector<SheetFile> sheets;
  for (const auto &[source, folder] : folders) {
    if (!fs::is_directory(folder))
      continue;
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(folder)) {
      std::string ext = LOWER(entry.path().extension().string());
      if (ext == ".wk1" || ext == ".wks")
        found.push_back(entry.path());
    }
    // A directory iterator gives its entries in no set order; sorting keeps the order of the tests
    // the same from run to run.
    std::sort(found.begin(), found.end());
    for (const auto &path : found)
      sheets.push_back({source, path});
  }
  return sheets;
}

// Says when the shared worksheets are left out, and fails when the folder
// is there but gives none.
TEST(SharedWorksheets, AreListedWhenTheirFolderIsThere) {
  if (!fs::is_directory(SHAREDSHEETS))
    GTEST_SKIP() << "no shared worksheets: " << SHAREDSHEETS
                 << " is no folder (the CMake option YLIB_SHARED_FIXTURES)";
  const std::vector<SheetFile> sheets = LISTSHEETS();
  // The list also holds the bundled sheets, so finding it non-empty would prove nothing about the
  // shared folder.
  EXPECT_TRUE(std::any_of(
      sheets.begin(), sheets.end(),
      [](const SheetFile &sheet) { return sheet.source == "shared"; }))
      << SHAREDSHEETS << " holds no .wk1 or .wks file";
}

// The seed is fixed by the caller, so a failing case meets the same bytes when it is run again.
std::string RANDOMBYTES(std::size_t count, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(count, '\0');
  for (char &ch : bytes)
    ch = static_cast<char>(engine() & 0xFF);
  return bytes;
}

struct Tail {
  const char *what;
  std::string (*make)(const std::string &sheet);
};

const Tail TAILS[] = {
    {"none", [](const std::string &) { return std::string(); }},
    {"random bytes",
     [](const std::string &) { return RANDOMBYTES(4093, 1992); }},
    {"a second copy", [](const std::string &sheet) { return sheet; }},
    {"a partial record",
     [](const std::string &) {
       // The whole record is 4 header bytes and 100 body bytes; the 14 kept are the header and the
       // first 10 bytes of the body.
       return Record(15, std::string(100, 'p')).substr(0, 14);
     }},
    {"a partial header",
     [](const std::string &) { return std::string("\x0D\x00\x07", 3); }},
    {"a stray end record",
     [](const std::string &) { return END + CELL + END; }},
    {"several MB", [](const std::string &) {
       // 6 << 20 is 6291456 bytes. The static makes them once per process, on first use, and not
       // again for each sheet.
       static const std::string LONGTAIL = RANDOMBYTES(6 << 20, 6);
       return LONGTAIL;
     }}};

void PrintTo(const SheetFile &sheet, std::ostream *os) {
  *os << sheet.source << " " << sheet.path.filename().string();
}
void PrintTo(const Tail &tail, std::ostream *os) { *os << tail.what; }

class RealWorksheet
    : public ::testing::TestWithParam<std::tuple<SheetFile, Tail>> {};

// Passes only for a worksheet that ends with its first end record, since the tool cuts right
// behind that record whatever follows it.
TEST_P(RealWorksheet, ComesBackAsItWasBeforeTheTail) {
  const auto &[sheet, tail] = GetParam();
  const std::string original = ReadFile(sheet.path);
  ASSERT_FALSE(original.empty()) << sheet.path;
  TempDir dir;
  WriteFile(dir / sheet.DOSNAME(), original + tail.make(original));
  // The name is given in lower case while the file's is upper case, so the run also depends on the
  // tool matching the two.
  ktest::KarvoRun run = ktest::RunKarvo(dir.path(), {LOWER(sheet.DOSNAME())});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  std::string after = ReadFile(dir / sheet.DOSNAME());
  EXPECT_EQ(after.size(), original.size());
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing two whole worksheets; the
  // size check above gives the useful number.
  EXPECT_TRUE(after == original) << "the bytes differ";
}

// GoogleTest needs a unique name for each case. The source in front keeps apart two files of the
// same name in the bundled and shared folders.
std::string TESTNAME(const SheetFile &sheet, const Tail &tail) {
  return ytest::CaseName(sheet.source + "_" + sheet.path.filename().string() +
                         "_" + tail.what);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealWorksheet,
                         ::testing::Combine(::testing::ValuesIn(LISTSHEETS()),
                                            ::testing::ValuesIn(TAILS)),
                         [](const auto &info) {
                           return TESTNAME(std::get<0>(info.param),
                                           std::get<1>(info.param));
                         });

} // namespace
