// The file-name parser with drive C: and its directory \WORK as host
// directories, and the routines that get and set the current drive and
// directory.
#include "filing.h"

#include "str/y_str.h"

#include <array>
#include <cstring>

namespace {

using filing::Filing;

// Makes \WORK the current directory of drive C:.
void INWORK() {
  // A writable array, because Y_DEFDIR may shorten the string it is given. The directory must
  // exist on the host before the life starts, so callers run mkdir first.
  TEXT work[] = "\\WORK";
  ASSERT_EQ(Y_DEFDIR(work, Y_DEFSET), 0);
}

struct ROW {
  const TEXT *NAME;
  const TEXT *DEFAULT; // null: none
  INT RESULT;
  const TEXT *SPEC;                     // when RESULT is 0
  // In order: prefix, drive, directory, name, extension, then the wildcard flags. The separators
  // count towards their part: "LOC::C:\WORK\DATA.WK1" gives 5, 2, 6, 4 and 4, which add up to its
  // 21 characters.
  std::array<UBYTE, Y_FLCOUNT> LENGTHS; // when RESULT is 0
};

// Prints the row in GoogleTest's failure messages. The null default has to be replaced by words,
// since a null char pointer must not be streamed.
void PrintTo(const ROW &row, std::ostream *os) {
  *os << '"' << row.NAME << "\" with "
      << (row.DEFAULT ? row.DEFAULT : "no default");
}

class ParserTable : public Filing, public ::testing::WithParamInterface<ROW> {};

// Each row is parsed into a separate buffer and in place, in a buffer that
// is followed by guard bytes.
TEST_P(ParserTable, CompletesTheNameFromTheDefaultAndTheCurrentDirectory) {
  mkdir("WORK");
  ROW row = GetParam();
  life([row] {
    INWORK();
    // Sixteen bytes more than the parser may use, all set to '#', so that a write behind the
    // specification's buffer shows.
    std::array<TEXT, Y_FSPECSIZE + 16> out;
    out.fill('#');
    std::array<UBYTE, Y_FLCOUNT> lengths{};
    INT result = Y_FPARSE(row.NAME, row.DEFAULT, out.data(), lengths.data());
    ASSERT_EQ(result, row.RESULT);
    for (std::size_t i = Y_FSPECSIZE; i < out.size(); ++i)
      ASSERT_EQ(out[i], '#');

    // Here the name is also the output buffer. The completed specification is longer than most
    // names, so the parser must not overwrite characters that it has yet to read.
    std::array<TEXT, Y_FSPECSIZE> inPlace{};
    std::strcpy(inPlace.data(), row.NAME);
    std::array<UBYTE, Y_FLCOUNT> inPlaceLengths{};
    EXPECT_EQ(Y_FPARSE(inPlace.data(), row.DEFAULT, inPlace.data(),
                       inPlaceLengths.data()),
              row.RESULT);
    // A refused row has a null SPEC and no lengths, so only the results and the guard bytes are
    // compared for it.
    if (row.RESULT != 0)
      return;
    EXPECT_STREQ(out.data(), row.SPEC);
    EXPECT_EQ(lengths, row.LENGTHS);
    EXPECT_STREQ(inPlace.data(), row.SPEC);
    EXPECT_EQ(inPlaceLengths, row.LENGTHS);
  });
}

// W is set with either of the other two, which tell whether the name or the extension holds the
// wildcard. A wildcard in the directory sets none of them, as the row for "\d?\x" shows.
constexpr UBYTE W = Y_FWILD, WN = Y_FWILDNAME, WE = Y_FWILDEXT;

// A dot alone counts as an extension of length 1, so "data." does not take ".WK1". "." splits into
// an empty name and ".", while ".." gives a name "." and an extension ".". A relative directory
// such as "sub\" is kept as it stands, not joined to \WORK. The prefix keeps its case and the rest
// is put in upper case, with 0x82 becoming E. A foreign prefix in the default is refused even when
// the name has its own "loc::". In the last row the bad drive is reported before the bad
// extension.
INSTANTIATE_TEST_SUITE_P(
    Names, ParserTable,
    ::testing::Values(
        ROW{"data", ".WK1", 0, "LOC::C:\\WORK\\DATA.WK1", {5, 2, 6, 4, 4, 0}},
        ROW{"data.txt",
            ".WK1",
            0,
            "LOC::C:\\WORK\\DATA.TXT",
            {5, 2, 6, 4, 4, 0}},
        ROW{"data.", ".WK1", 0, "LOC::C:\\WORK\\DATA.", {5, 2, 6, 4, 1, 0}},
        ROW{"", ".WK1", 0, "LOC::C:\\WORK\\.WK1", {5, 2, 6, 0, 4, 0}},
        // Drive A does not exist here: it has no current directory.
        ROW{"a:data", nullptr, Y_ENODEV, nullptr, {}},
        ROW{"a:\\data", nullptr, 0, "LOC::A:\\DATA", {5, 2, 1, 4, 0, 0}},
        ROW{"sub\\x", nullptr, 0, "LOC::C:SUB\\X", {5, 2, 4, 1, 0, 0}},
        ROW{"loc::b:\\x.y", nullptr, 0, "loc::B:\\X.Y", {5, 2, 1, 1, 2, 0}},
        ROW{"net::x", ".WK1", Y_ENOFS, nullptr, {}},
        ROW{"net::x", nullptr, Y_ENOFS, nullptr, {}},
        ROW{"loc::x", "net::y", Y_ENOFS, nullptr, {}},
        ROW{"x", "net::y", Y_ENOFS, nullptr, {}},
        ROW{"?.t?t",
            nullptr,
            0,
            "LOC::C:\\WORK\\?.T?T",
            {5, 2, 6, 1, 4, W | WN | WE}},
        ROW{"*.t*t",
            nullptr,
            0,
            "LOC::C:\\WORK\\*.T*T",
            {5, 2, 6, 1, 4, W | WN | WE}},
        ROW{"abc.??",
            nullptr,
            0,
            "LOC::C:\\WORK\\ABC.??",
            {5, 2, 6, 3, 3, W | WE}},
        ROW{"abc.*",
            nullptr,
            0,
            "LOC::C:\\WORK\\ABC.*",
            {5, 2, 6, 3, 2, W | WE}},
        ROW{"a?", nullptr, 0, "LOC::C:\\WORK\\A?", {5, 2, 6, 2, 0, W | WN}},
        ROW{"a*", nullptr, 0, "LOC::C:\\WORK\\A*", {5, 2, 6, 2, 0, W | WN}},
        ROW{"\\d?\\x", nullptr, 0, "LOC::C:\\D?\\X", {5, 2, 4, 1, 0, 0}},
        ROW{"abcdefghi", nullptr, Y_EBADNAME, nullptr, {}},
        ROW{"x.abcd", nullptr, Y_EBADNAME, nullptr, {}},
        ROW{"abc:x", nullptr, Y_ENODEV, nullptr, {}},
        ROW{"..\\x", nullptr, 0, "LOC::C:..\\X", {5, 2, 3, 1, 0, 0}},
        ROW{".", nullptr, 0, "LOC::C:\\WORK\\.", {5, 2, 6, 0, 1, 0}},
        ROW{"..", nullptr, 0, "LOC::C:\\WORK\\..", {5, 2, 6, 1, 1, 0}},
        // The default's parts and prefix fill what the name lacks.
        ROW{"data",
            "Loc::d:\\lib\\.txt",
            0,
            "Loc::D:\\LIB\\DATA.TXT",
            {5, 2, 5, 4, 4, 0}},
        ROW{"x:", "a:\\b\\c.d", 0, "LOC::X:\\B\\C.D", {5, 2, 3, 1, 2, 0}},
        ROW{"\\caf\x82.\x82",
            nullptr,
            0,
            "LOC::C:\\CAFE.E",
            {5, 2, 1, 4, 2, 0}},
        // Part limits, in the name and in the default.
        ROW{"abcdefgh.xyz",
            nullptr,
            0,
            "LOC::C:\\WORK\\ABCDEFGH.XYZ",
            {5, 2, 6, 8, 4, 0}},
        ROW{"ab\tc", nullptr, Y_EBADNAME, nullptr, {}},
        ROW{"x.a\tb", nullptr, Y_EBADNAME, nullptr, {}},
        ROW{"\x01:x", nullptr, Y_ENODEV, nullptr, {}},
        ROW{"\\a\tb\\x", nullptr, Y_ENODIR, nullptr, {}},
        ROW{"data", "x.abcd", Y_EBADNAME, nullptr, {}},
        ROW{"data", "abc:", Y_ENODEV, nullptr, {}},
        ROW{"abc:x.abcde", nullptr, Y_ENODEV, nullptr, {}}));

// A directory part of 64 characters, backslashes included, is the longest;
// a bad extension or name is reported before a bad directory.
TEST_F(Filing, DirectoryOfSixtyFiveCharactersIsRefusedAfterTheOtherParts) {
  life([] {
    // One backslash, 62 letters and one backslash make 64 characters; with 63 letters it is one
    // too many.
    std::string dir64 = "\\" + std::string(62, 'D') + "\\";
    std::string dir65 = "\\" + std::string(63, 'D') + "\\";
    TEXT out[Y_FSPECSIZE];
    UBYTE lengths[Y_FLCOUNT];
    ASSERT_EQ(Y_FPARSE((dir64 + "X").c_str(), nullptr, out, lengths), 0);
    EXPECT_EQ(lengths[Y_FLDIR], 64);
    EXPECT_EQ(Y_FPARSE((dir65 + "X").c_str(), nullptr, out, lengths), Y_ENODIR);
    // ".ABCD" is one character over the extension limit and "ABCDEFGHI" one over the name limit.
    // Each is combined with the overlong directory to fix which error wins.
    EXPECT_EQ(Y_FPARSE((dir65 + "X.ABCD").c_str(), nullptr, out, lengths),
              Y_EBADNAME);
    EXPECT_EQ(Y_FPARSE((dir65 + "ABCDEFGHI").c_str(), nullptr, out, lengths),
              Y_EBADNAME);
  });
}

// However long the name, nothing is written behind the 128-byte buffer,
// also in place.
TEST_F(Filing, NameLongerThanTheBufferFailsWithoutOverrunningIt) {
  life([] {
    std::string longName(300, 'a');
    std::array<TEXT, Y_FSPECSIZE + 16> out;
    out.fill('#');
    // Only the sign is checked here, so the test does not settle which error an overlong name
    // gives. The next call puts the same text into the default, which has to be bounded as well.
    EXPECT_LT(Y_FPARSE(longName.c_str(), nullptr, out.data(), nullptr), 0);
    EXPECT_LT(Y_FPARSE("x", longName.c_str(), out.data(), nullptr), 0);
    std::array<TEXT, Y_FSPECSIZE + 16> inPlace;
    inPlace.fill('#');
    // Fills the buffer exactly: 127 characters and the terminator at index 127. The guard bytes
    // begin at the very next index.
    std::memset(inPlace.data(), 'b', Y_FSPECSIZE - 1);
    inPlace[Y_FSPECSIZE - 1] = 0;
    EXPECT_LT(Y_FPARSE(inPlace.data(), nullptr, inPlace.data(), nullptr), 0);
    for (std::size_t i = Y_FSPECSIZE; i < out.size(); ++i) {
      ASSERT_EQ(out[i], '#');
      ASSERT_EQ(inPlace[i], '#');
    }
  });
}

TEST_F(Filing, ParsingWithoutALengthArrayGivesTheSameSpecification) {
  mkdir("WORK");
  life([] {
    INWORK();
    TEXT out[Y_FSPECSIZE];
    // A null length array is allowed, and the result matches the first row of the table above.
    ASSERT_EQ(Y_FPARSE("data", ".WK1", out, nullptr), 0);
    EXPECT_STREQ(out, "LOC::C:\\WORK\\DATA.WK1");
  });
}

TEST_F(Filing, AsyncParseStoresTheResultAndSignalsOnce) {
  life([] {
    TEXT out[Y_FSPECSIZE];
    INT status = Y_EPENDING;
    Y_FPARSEASYNC("net::x", nullptr, out, nullptr, &status);
    // The refusal is already stored when the call returns, before any wait.
    EXPECT_EQ(status, Y_ENOFS);
    EXPECT_EQ(*Y_SEMINC(Y_IOSEM, 0), 1);
    // The status is known by now, but the wait is still needed to take up the signal. Otherwise
    // the count of 0 expected at the end would not come out.
    Y_WAITSTAT(&status);
    status = Y_EPENDING;
    Y_FPARSEASYNC("x.y", nullptr, out, nullptr, &status);
    Y_WAITSTAT(&status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(out, "LOC::C:\\X.Y");
    EXPECT_EQ(*Y_SEMINC(Y_IOSEM, 0), 0);
  });
}

// ---- The current drive --------------------------------------------------

class CurrentDrive : public Filing {
protected:
  // A second scratch directory that becomes drive B: through the YPC_DRIVES setting, while the
  // base class supplies C:. It belongs to the fixture, so it outlives the life that uses it.
  ytest::TempDir DRIVEB;
  template <class F> void withDriveB(F body) {
    life(body, "", {{"YPC_DRIVES", "B=" + DRIVEB.path()}});
  }
};

TEST_F(CurrentDrive, GetGivesTheLetterAndColon) {
  life([] {
    TEXT drive[8];
    // Without a terminator from the get, the '#' bytes would follow the colon and the comparison
    // would fail.
    std::memset(drive, '#', sizeof drive);
    ASSERT_EQ(Y_DEFDEV(drive, Y_DEFGET), 0);
    EXPECT_STREQ(drive, "C:");
  });
}

TEST_F(CurrentDrive, SetSelectsAnExistingDriveInEitherCase) {
  withDriveB([] {
    TEXT b[] = "b:";
    ASSERT_EQ(Y_DEFDEV(b, Y_DEFSET), 0);
    // The smallest buffer a get can be given: letter, colon and terminator.
    TEXT drive[3];
    ASSERT_EQ(Y_DEFDEV(drive, Y_DEFGET), 0);
    EXPECT_STREQ(drive, "B:");
    TEXT c[] = "C:";
    ASSERT_EQ(Y_DEFDEV(c, Y_DEFSET), 0);
    ASSERT_EQ(Y_DEFDEV(drive, Y_DEFGET), 0);
    EXPECT_STREQ(drive, "C:");
  });
}

TEST_F(CurrentDrive, SetRefusesOtherFormsAndDrivesThatDoNotExist) {
  withDriveB([] {
    // Y_EARGS stands for a wrong form, meaning anything but one letter and a colon. Y_ENODEV
    // stands for a proper form whose drive is absent; 0x82 counts as a letter here, so it falls
    // into the second group.
    struct {
      const TEXT *GIVEN;
      INT RESULT;
    } const cases[] = {{"b", Y_EARGS},     {"b:x", Y_EARGS}, {"", Y_EARGS},
                       {"1:", Y_EARGS},    {":", Y_EARGS},   {"q:", Y_ENODEV},
                       {"\x82:", Y_ENODEV}};
    for (const auto &c : cases) {
      TEXT buffer[8];
      std::strcpy(buffer, c.GIVEN);
      EXPECT_EQ(Y_DEFDEV(buffer, Y_DEFSET), c.RESULT) << c.GIVEN;
      // Read back after each refusal, because a failed set must leave the current drive as it was.
      TEXT drive[3];
      ASSERT_EQ(Y_DEFDEV(drive, Y_DEFGET), 0);
      EXPECT_STREQ(drive, "C:") << c.GIVEN;
    }
  });
}

TEST_F(CurrentDrive, OtherModesAreInvalidArguments) {
  life([] {
    // A valid drive string, so that only the mode can be the reason for the refusal.
    TEXT buffer[8] = "C:";
    EXPECT_EQ(Y_DEFDEV(buffer, 0), Y_EARGS);
    EXPECT_EQ(Y_DEFDEV(buffer, 9), Y_EARGS);
    EXPECT_EQ(Y_DEFDIR(buffer, 6), Y_EARGS);
  });
}

// The parser takes the drive and the directory that are current now.
TEST_F(CurrentDrive, ParserFollowsTheCurrentDriveAndItsDirectory) {
  std::filesystem::create_directories(DRIVEB / "LIB");
  withDriveB([] {
    // The drive has to be selected before the directory, since "\LIB" names no drive and is set on
    // the current one.
    TEXT b[] = "B:";
    ASSERT_EQ(Y_DEFDEV(b, Y_DEFSET), 0);
    TEXT lib[] = "\\LIB";
    ASSERT_EQ(Y_DEFDIR(lib, Y_DEFSET), 0);
    TEXT out[Y_FSPECSIZE];
    ASSERT_EQ(Y_FPARSE("x", nullptr, out, nullptr), 0);
    EXPECT_STREQ(out, "LOC::B:\\LIB\\X");
  });
}

// A drive without a directory takes that drive's own current directory,
// not the current drive's; a drive part that is no letter names no drive.
TEST_F(CurrentDrive, NamedDriveTakesItsOwnCurrentDirectory) {
  std::filesystem::create_directories(DRIVEB / "LIB");
  mkdir("WORK");
  withDriveB([] {
    // Sets \LIB while B: is current, then returns to C: and sets \WORK there. Both drives now hold
    // a directory of their own, so taking the wrong one would show in the result.
    TEXT b[] = "B:", c[] = "C:", lib[] = "\\LIB";
    ASSERT_EQ(Y_DEFDEV(b, Y_DEFSET), 0);
    ASSERT_EQ(Y_DEFDIR(lib, Y_DEFSET), 0);
    ASSERT_EQ(Y_DEFDEV(c, Y_DEFSET), 0);
    INWORK();
    // The drive may come from the name or from the default, and either way its own directory is
    // used: "data" with "b:.WK1" becomes B:\LIB\DATA.WK1. When the default supplies a directory,
    // as "\x\" does, it goes before the drive's current one.
    struct {
      const TEXT *NAME, *DEFAULT;
      INT RESULT;
      const TEXT *SPEC;
    } const cases[] = {
        {"b:data", ".WK1", 0, "LOC::B:\\LIB\\DATA.WK1"},
        {"data", "b:.WK1", 0, "LOC::B:\\LIB\\DATA.WK1"},
        {"c:data", nullptr, 0, "LOC::C:\\WORK\\DATA"},
        {"data", nullptr, 0, "LOC::C:\\WORK\\DATA"},
        {"b:\\data", nullptr, 0, "LOC::B:\\DATA"},
        {"b:data", "\\x\\", 0, "LOC::B:\\X\\DATA"},
        {"1:data", nullptr, Y_ENODEV, nullptr},
        {":data", nullptr, Y_ENODEV, nullptr},
    };
    for (const auto &row : cases) {
      TEXT out[Y_FSPECSIZE];
      ASSERT_EQ(Y_FPARSE(row.NAME, row.DEFAULT, out, nullptr), row.RESULT)
          << row.NAME;
      if (row.RESULT == 0) {
        EXPECT_STREQ(out, row.SPEC) << row.NAME;
      }
    }
  });
}

// ---- The current directory ----------------------------------------------

std::string CURRENTDIR() {
  // Eight guard bytes follow the size that a get may fill.
  TEXT dir[Y_DEFDIRSIZE + 8];
  std::memset(dir, '#', sizeof dir);
  INT result = Y_DEFDIR(dir, Y_DEFGET);
  EXPECT_EQ(result, 0);
  for (std::size_t i = Y_DEFDIRSIZE; i < sizeof dir; ++i)
    EXPECT_EQ(dir[i], '#');
  // After a failed get the buffer may hold only '#' with no terminator, so it must not be turned
  // into a string.
  return result == 0 ? dir : "";
}

TEST_F(Filing, CurrentDirectoryIsALoneBackslashAtTheRoot) {
  life([] { EXPECT_EQ(CURRENTDIR(), "\\"); });
}

struct SETDIRROW {
  const TEXT *GIVEN;
  INT RESULT;
  const TEXT *LEFT;    // the caller's string afterwards
  const TEXT *CURRENT; // what a get gives afterwards
};

class SetDirectory : public Filing,
                     public ::testing::WithParamInterface<SETDIRROW> {};

TEST_P(SetDirectory, CutsATrailingBackslashAndRefusesADrive) {
  mkdir("TMP/SUB");
  SETDIRROW row = GetParam();
  life([row] {
    // Starting two levels down makes the outcomes distinguishable: ".." ends in \TMP\, while a
    // refused set leaves \TMP\SUB\.
    TEXT sub[] = "\\TMP\\SUB";
    ASSERT_EQ(Y_DEFDIR(sub, Y_DEFSET), 0);
    TEXT buffer[Y_DEFDIRSIZE];
    std::strcpy(buffer, row.GIVEN);
    EXPECT_EQ(Y_DEFDIR(buffer, Y_DEFSET), row.RESULT);
    EXPECT_STREQ(buffer, row.LEFT);
    EXPECT_EQ(CURRENTDIR(), row.CURRENT);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Directories, SetDirectory,
    ::testing::Values(SETDIRROW{"\\TMP\\", 0, "\\TMP", "\\TMP\\"},
                      SETDIRROW{"\\TMP", 0, "\\TMP", "\\TMP\\"},
                      SETDIRROW{"\\tmp\\  ", 0, "\\tmp", "\\TMP\\"},
                      SETDIRROW{"\\", 0, "\\", "\\"},
                      SETDIRROW{"..", 0, "..", "\\TMP\\"},
                      SETDIRROW{"C:\\TMP", Y_ENODIR, "C:\\TMP", "\\TMP\\SUB\\"},
                      SETDIRROW{"\\NONE\\", Y_ENODIR, "\\NONE",
                                "\\TMP\\SUB\\"}));

} // namespace
