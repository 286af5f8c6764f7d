// The installed tool as a process, on worksheets that the tests build: exit
// code, the exact bytes on standard output, the file's bytes afterwards and
// the screen the user would see.
#include "life.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ytest::ReadFile;
using ytest::TempDir;
using ytest::WriteFile;

std::string KARVO() {
  const char *installed = std::getenv("KARVO");
  return installed ? installed : KARVO_BIN;
}

struct KarvoRun {
  int exitCode;
  std::string out;
  std::string screen; // the final rows, trailing blank rows dropped
};

std::string TRIMSCREEN(std::string dump) {
  while (!dump.empty() && (dump.back() == '\n' || dump.back() == ' '))
    dump.pop_back();
  return dump;
}

KarvoRun RUNKARVO(const TempDir &dir, const std::vector<std::string> &args) {
  std::string dump = dir / ".screen";
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    if (::chdir(dir.path().c_str()) != 0)
      std::_Exit(125);
    ::setenv("YPC_SCREENDUMP", dump.c_str(), 1);
    std::vector<std::string> words{KARVO()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &w : words)
      argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    std::_Exit(126);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text,
          TRIMSCREEN(ReadFile(dump))};
}

// A record: type, body length, body.
std::string REC(unsigned type, const std::string &body) {
  std::string r;
  r += static_cast<char>(type & 0xFF);
  r += static_cast<char>(type >> 8);
  r += static_cast<char>(body.size() & 0xFF);
  r += static_cast<char>(body.size() >> 8);
  return r + body;
}
std::string HEADER(unsigned type, unsigned length) {
  std::string r = REC(type, "");
  r[2] = static_cast<char>(length & 0xFF);
  r[3] = static_cast<char>(length >> 8);
  return r;
}

const std::string BOF = REC(0, std::string("\x04\x06", 2));
const std::string CELL = REC(13, std::string("\xFF\x00\x00\x00\x2A\x00", 6));
const std::string END = REC(1, "");

const std::string BANNER =
    "Karvo V1.00F (09/06/92) Copyright (c) 1992 the Karvo authors";

std::string FAILED(const std::string &message) {
  return "FAILED - " + message + "\r\n";
}
std::string FAILED(const std::string &error, const std::string &message) {
  return "\r\nYlib error " + error + "\r\n" + FAILED(message);
}

struct SheetCase {
  const char *what;
  std::string before;
  std::string after;   // the file afterwards
  int exitCode;
  std::string out;
  int lastCount; // the count shown last, -1 for none
};

class Worksheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(Worksheet, IsCutBehindItsFirstEndRecord) {
  const SheetCase &c = GetParam();
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", c.before);
  KarvoRun run = RUNKARVO(dir, {"sheet"});
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(ReadFile(dir / "SHEET.WK1"), c.after);
  std::string counter =
      c.lastCount < 0 ? "" : "\n\nRecord " + std::to_string(c.lastCount);
  EXPECT_EQ(run.screen, BANNER + counter);
}

const std::string BIG(2000, 'b');
const std::string LARGE(16384, 'L');
const std::string TOOLARGE(16385, 'T');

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
        SheetCase{"length-0 records", REC(7, "") + REC(8, "") + END + "x",
                  REC(7, "") + REC(8, "") + END, 0, "", 2},
        SheetCase{"end record with a body", BOF + REC(1, "body") + "tail",
                  BOF + REC(1, "body"), 0, "", 1},
        SheetCase{"body over 1024 bytes", BOF + REC(2, BIG) + END + "zz",
                  BOF + REC(2, BIG) + END, 0, "", 2},
        SheetCase{"body of 16384 bytes", REC(2, LARGE) + END + "zz",
                  REC(2, LARGE) + END, 0, "", 1},
        SheetCase{"body over 16384 bytes", BOF + REC(2, TOOLARGE) + END,
                  BOF + REC(2, TOOLARGE) + END, 1,
                  FAILED("Invalid arguments", "Reading from file"), 1},
        SheetCase{"one byte of a header", BOF + "\x01", BOF + "\x01", 1,
                  FAILED("Unexpected EOF"), 0},
        SheetCase{"three bytes of a header", BOF + std::string("\x01\x00\x00", 3),
                  BOF + std::string("\x01\x00\x00", 3), 1,
                  FAILED("Unexpected EOF"), 0},
        SheetCase{"part of a body", BOF + HEADER(2, 10) + "abc",
                  BOF + HEADER(2, 10) + "abc", 1, FAILED("Unexpected EOF"), 1},
        SheetCase{"part of a long body", BOF + HEADER(2, 3000) + BIG,
                  BOF + HEADER(2, 3000) + BIG, 1, FAILED("Unexpected EOF"), 1},
        SheetCase{"a header without its body", BOF + HEADER(1, 4),
                  BOF + HEADER(1, 4), 1, FAILED("Truncated record"), 1}),
    [](const auto &info) {
      std::string name = info.param.what;
      for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
          ch = '_';
      return name;
    });

TEST(Screen, ShowsTheBannerAnEmptyLineAndTheLastCount) {
  TempDir dir;
  WriteFile(dir / "SHEET.WK1", BOF + CELL + CELL + END + "tail");
  KarvoRun run = RUNKARVO(dir, {"SHEET"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.screen, BANNER + "\n\nRecord 3");
}

struct NameCase {
  const char *what;
  std::vector<std::string> args;
  const char *hostName; // the worksheet on the host, or null
  int exitCode;
  std::string out;
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, AreDosNames) {
  const NameCase &c = GetParam();
  TempDir dir;
  const std::string sheet = BOF + END;
  if (c.hostName)
    WriteFile(dir / c.hostName, sheet + "junk");
  KarvoRun run = RUNKARVO(dir, c.args);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.out);
  if (c.hostName) {
    EXPECT_EQ(ReadFile(dir / c.hostName),
              c.exitCode == 0 ? sheet : sheet + "junk");
  }
}

const std::string USAGE = FAILED("Usage: Karvo fileName[.wk1]");

INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    ::testing::Values(
        NameCase{"extension added", {"data"}, "DATA.WK1", 0, ""},
        NameCase{"extension kept", {"data.wks"}, "DATA.WKS", 0, ""},
        NameCase{"a bare dot", {"data."}, "DATA", 0, ""},
        NameCase{"lower-case host name", {"DATA"}, "data.wk1", 0, ""},
        NameCase{"mixed-case host name", {"Data"}, "Data.Wk1", 0, ""},
        NameCase{"nine characters", {"ABCDEFGHI"}, "ABCDEFGHI.WK1", 1,
                 FAILED("Invalid file name", "Parsing file name")},
        NameCase{"missing file", {"NOSUCH"}, nullptr, 1,
                 FAILED("File does not exist", "Opening file")},
        NameCase{"no argument", {}, "DATA.WK1", 1, USAGE},
        NameCase{"two arguments", {"DATA", "DATA"}, "DATA.WK1", 1, USAGE},
        NameCase{"a flag", {"-x"}, "DATA.WK1", 1, USAGE}),
    [](const auto &info) {
      std::string name = info.param.what;
      for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
          ch = '_';
      return name;
    });

} // namespace
