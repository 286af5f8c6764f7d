// The library's copy of the environment: lookup, set, delete, iteration
// and the copy made at start.
#include "env/y_env.h"

#include "life.h"
#include "machine/machine.h"
#include "msdos/y_msdos.h"
#include "pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The tests take this as the size of the library's whole area, the list's closing zero byte
// included, so a buffer of AREA bytes has room for any single name or value that the area can
// hold.
constexpr std::size_t AREA = 2048;

// Starts every test from an empty copy.
class Env : public ::testing::Test {
protected:
  void SetUp() override {
    // Each call deletes an entry that "*" matches; the loop ends with the first nonzero result,
    // which is -36 once nothing matches. Entries copied from the host at start are cleared this
    // way too.
    while (Y_DELENV("*") == 0) {
    }
    ASSERT_TRUE(All().empty());
  }

  // Hands over explicit lengths, so a name or value may hold zero bytes, which the zero-terminated
  // strings of Y_SETENV cannot carry.
  static INT Set(const std::string &name, const std::string &value) {
    return Y_SETENVIRON(name.data(), static_cast<INT>(name.size()),
                        value.data(), static_cast<INT>(value.size()));
  }

  // Every entry matching the pattern, in the order of the list, as stored.
  static Entries All(const char *pattern = "*") {
    Entries found;
    TEXT name[AREA], value[AREA];
    // The cursor must start at 0; Y_FNDENV moves it on with each match, and the first nonzero
    // result ends the loop.
    UINT cursor = 0;
    while (Y_FNDENV(pattern, name, value, &cursor) == 0)
      found.emplace_back(name, value);
    return found;
  }

  static std::string Get(const char *name) {
    TEXT value[AREA];
    return Y_GETENV(name, value) == 0 ? value : "<none>";
  }
};

TEST_F(Env, LookupByNameOrPatternIgnoresCase) {
  ASSERT_EQ(Y_SETENV("PATH", "C:\\DOS"), 0);
  ASSERT_EQ(Y_SETENV("TEMP", "C:\\TMP"), 0);
  // A pattern that matches several entries gives the first in the list: "*" finds PATH, which was
  // set before TEMP. "PAT" finds nothing, since a name must match as a whole.
  const std::pair<const char *, const char *> cases[] = {
      {"path", "C:\\DOS"}, {"T*", "C:\\TMP"}, {"?ATH", "C:\\DOS"},
      {"*", "C:\\DOS"},    {"X", "<none>"},   {"PAT", "<none>"},
  };
  for (const auto &[name, value] : cases)
    EXPECT_EQ(Get(name), value) << name;
  TEXT buffer[8];
  // A failed lookup answers -33, while a failed delete or an ended iteration answers -36.
  EXPECT_EQ(Y_GETENV("X", buffer), -33);
  EXPECT_EQ(Y_GETENVIRON("X", 1, buffer), -33);
}

TEST_F(Env, SettingAgainMovesTheEntryToTheEnd) {
  Y_SETENV("PATH", "C:\\DOS");
  Y_SETENV("TEMP", "C:\\TMP");
  Y_SETENV("LIB", "C:\\LIB");
  // The old entry is found regardless of case, but the new one is stored with the spelling given
  // now, at the end of the list.
  ASSERT_EQ(Y_SETENV("temp", "D:\\"), 0);
  EXPECT_EQ(
      All(),
      (Entries{{"PATH", "C:\\DOS"}, {"LIB", "C:\\LIB"}, {"temp", "D:\\"}}));
}

TEST_F(Env, ValuesWithAnyByteAreEscaped) {
  // The count 3 keeps the zero byte; without it the string would end after "A".
  const std::string value("A\0\xFF", 3);
  ASSERT_EQ(Set("V", value), 0);
  // A zero byte is stored as FF FE and an FF as FF FF, so the bytes 41 00 FF become 41 FF FE FF FF
  // and no stored value contains a zero byte.
  EXPECT_EQ(Get("V"), "A\xFF\xFE\xFF\xFF");
  TEXT decoded[8];
  // The decoded form may contain zero bytes, so its length comes back as the result, and the
  // comparison uses that count.
  ASSERT_EQ(Y_GETENVIRON("V", 1, decoded), 3);
  EXPECT_EQ(std::string(decoded, 3), value);
  ASSERT_EQ(Y_SETENV("W", "x\xFFy"), 0);
  EXPECT_EQ(Get("W"), "x\xFF\xFFy");
}

TEST_F(Env, DeletingTheLastOneAndEveryEntry) {
  Y_SETENV("A", "1");
  Y_SETENV("B", "2");
  Y_SETENV("C", "3");
  // Takes out the last entry, then the first, then the only one left, and afterwards checks that
  // an emptied list still accepts an entry.
  EXPECT_EQ(Y_DELENV("c"), 0);
  EXPECT_EQ(Y_DELENVIRON("A", 1), 0);
  EXPECT_EQ(All(), (Entries{{"B", "2"}}));
  EXPECT_EQ(Y_DELENV("B"), 0);
  EXPECT_EQ(All(), Entries{});
  ASSERT_EQ(Y_SETENV("ONLY", "x"), 0);
  EXPECT_EQ(All(), (Entries{{"ONLY", "x"}}));
  EXPECT_EQ(Get("ONLY"), "x");
}

TEST_F(Env, DeletingAMissingNameChangesNothing) {
  Y_SETENV("A", "1");
  EXPECT_EQ(Y_DELENV("B"), -36);
  EXPECT_EQ(Y_DELENVIRON("B", 1), -36);
  EXPECT_EQ(All(), (Entries{{"A", "1"}}));
}

TEST_F(Env, IterationVisitsMatchesInOrderThenEnds) {
  Y_SETENV("TEMP", "1");
  Y_SETENV("PATH", "2");
  Y_SETENV("TMP", "3");
  EXPECT_EQ(All("T*"), (Entries{{"TEMP", "1"}, {"TMP", "3"}}));
  TEXT name[16], value[16];
  UINT cursor = 0;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(Y_FNDENV("*", name, value, &cursor), 0);
  UINT last = cursor;
  EXPECT_EQ(Y_FNDENV("*", name, value, &cursor), -36);
  // A failed find leaves the cursor where it was, so asking again at the end gives the same
  // answer.
  EXPECT_EQ(cursor, last);
  // The three entries take 7 + 7 + 6 = 20 bytes, so 1000 lies well past the list; such a cursor
  // counts as the end.
  UINT beyond = 1000;
  EXPECT_EQ(Y_FNDENV("*", name, value, &beyond), -36);
}

TEST_F(Env, FindWritesLengthPrefixedFields) {
  Y_SETENV("AB", "xyz");
  Set("Z", std::string("\0", 1));
  TEXT out[16];
  UINT cursor = 0;
  ASSERT_EQ(Y_FINDENVIRON("*", 1, out, &cursor), 0);
  // Each field is a length byte followed by its bytes, with no zero byte behind: 2 "AB" 3 "xyz"
  // makes 7 bytes. The literal is split because "\x02AB" would be read as one hexadecimal escape.
  EXPECT_EQ(std::string(out, 7), "\x02"
                                 "AB\x03xyz");
  ASSERT_EQ(Y_FINDENVIRON("*", 1, out, &cursor), 0);
  // The value arrives decoded: one zero byte with length 1, not the two bytes FF FE of its stored
  // form.
  EXPECT_EQ(std::string(out, 4), std::string("\x01Z\x01\0", 4));
  EXPECT_EQ(Y_FINDENVIRON("*", 1, out, &cursor), -36);
}

TEST_F(Env, FindRefusesFieldsLongerThanALengthByte) {
  Set("LONG", std::string(256, 'v'));
  Set("NEXT", "1");
  TEXT out[AREA];
  // A marker that shows whether the refused call wrote to the buffer.
  out[0] = 0x55;
  UINT cursor = 0;
  // The value's 256 bytes exceed the 255 that a length byte can express. The refusal still moves
  // the cursor past the entry, so the next call delivers NEXT and an iteration cannot get stuck
  // here.
  EXPECT_EQ(Y_FINDENVIRON("*", 1, out, &cursor), -43);
  EXPECT_EQ(out[0], 0x55);
  ASSERT_EQ(Y_FINDENVIRON("*", 1, out, &cursor), 0);
  EXPECT_EQ(std::string(out, 7), "\x04NEXT\x01"
                                 "1");
}

TEST_F(Env, NamesThatCannotBeStoredAreRefused) {
  Y_SETENV("A", "1");
  // In a list of "name=value" strings, a "=" inside the name would end the name early and a zero
  // byte would end the entry. Negative lengths get the same -2.
  EXPECT_EQ(Y_SETENV("A=B", "2"), -2);
  EXPECT_EQ(Set(std::string("A\0B", 3), "2"), -2);
  EXPECT_EQ(Y_SETENVIRON("A", -1, "2", 1), -2);
  EXPECT_EQ(Y_SETENVIRON("A", 1, "2", -1), -2);
  EXPECT_EQ(All(), (Entries{{"A", "1"}}));
}

// An entry "A=value" takes the name, "=", the stored value and its zero
// byte; the list's own zero byte follows the last entry.
constexpr std::size_t LARGESTVALUE = AREA - 4;

TEST_F(Env, AnEntryFillsTheAreaExactly) {
  // "A=" with 2044 bytes and two zero bytes makes exactly 2048, so a value of 2045 is one byte too
  // many.
  EXPECT_EQ(Set("A", std::string(LARGESTVALUE + 1, 'x')), -10);
  ASSERT_EQ(Set("A", std::string(LARGESTVALUE, 'x')), 0);
  EXPECT_EQ(Get("A"), std::string(LARGESTVALUE, 'x'));
  // The area is full at this point, so the set succeeds only if the room of the old "A" counts as
  // free. The 1022 zero bytes take 2044 when escaped.
  EXPECT_EQ(Set("A", std::string(LARGESTVALUE / 2, '\0')), 0);
  TEXT decoded[AREA];
  EXPECT_EQ(Y_GETENVIRON("A", 1, decoded), LARGESTVALUE / 2);
  // The stored size decides: 1023 zero bytes need 2046 when escaped, although they are far fewer
  // before that.
  EXPECT_EQ(Set("A", std::string(LARGESTVALUE / 2 + 1, '\0')), -10);
}

TEST_F(Env, ASetThatDoesNotFitLeavesTheAreaUnchanged) {
  Y_SETENV("PATH", "C:\\DOS");
  // PATH takes 12 bytes, F 2 + 2024 + 1 = 2027, and the list's end 1, which leaves 8 of 2048 free.
  std::string filler(LARGESTVALUE - 20, 'f');
  ASSERT_EQ(Set("F", filler), 0);
  const Entries before = All();
  // The new PATH needs 32 bytes, but only 8 + 12 = 20 are to be had even without the old one. The
  // size must be checked before the old entry goes, or a refused set would lose it.
  EXPECT_EQ(Y_SETENV("PATH", "C:\\A\\LONGER\\PATH\\THAN\\FITS"), -10);
  EXPECT_EQ(Y_SETENV("NEW", "C:\\A\\LONGER\\PATH\\THAN\\FITS"), -10);
  EXPECT_EQ(All(), before);
  // The 9 bytes of this entry exceed the 8 free ones and fit only because the old PATH makes room.
  EXPECT_EQ(Y_SETENV("PATH", "D:\\"), 0);
  EXPECT_EQ(All(), (Entries{{"F", filler}, {"PATH", "D:\\"}}));
}

// ---- The copy made at start ------------------------------------------------

void ExpectCleanLife(const ytest::LifeResult &life) {
  EXPECT_EQ(life.exitCode, 0);
  EXPECT_FALSE(life.failed);
}

Entries Sorted(Entries e) {
  std::sort(e.begin(), e.end());
  return e;
}

ytest::LifeOptions OnlyEnv(std::map<std::string, std::string> env) {
  ytest::LifeOptions options;
  // Without this the variables of the machine running the tests could join in, and the exact lists
  // and counts below would not hold.
  options.inheritEnv = false;
  options.env = std::move(env);
  return options;
}

UBYTE *PrefixWord(UWORD offset) {
  return static_cast<UBYTE *>(PC_REALPTR(Y_PSP, offset, 2));
}

// Replaces the environment block by `bytes` (with zero bytes behind them)
// and copies it again.
void ReloadFrom(const std::string &bytes) {
  // The word at 2Ch of the program prefix is the segment of the environment block, low byte first.
  // `bytes` may be at most PC_ENVSIZE long.
  const UBYTE *seg = PrefixWord(0x2C);
  auto *block = static_cast<TEXT *>(
      PC_REALPTR(static_cast<UWORD>(seg[0] | seg[1] << 8), 0, PC_ENVSIZE));
  std::fill(block, block + PC_ENVSIZE, 0);
  std::copy(bytes.begin(), bytes.end(), block);
  Y_INITENV();
}

TEST_F(Env, StartCopiesTheHostEnvironment) {
  ExpectCleanLife(ytest::RunLife(
      [] {
        EXPECT_EQ(Get("path"), "C:\\DOS");
        // Sorted, so that the test does not depend on the order in which the entries reach the
        // block.
        EXPECT_EQ(Sorted(All()),
                  (Entries{{"PATH", "C:\\DOS"}, {"TEMP", "C:\\TMP"}}));
        return INT{0};
      },
      OnlyEnv({{"PATH", "C:\\DOS"}, {"TEMP", "C:\\TMP"}})));
}

TEST_F(Env, StartWithAnEmptyHostEnvironment) {
  ExpectCleanLife(ytest::RunLife(
      [] {
        EXPECT_EQ(All(), Entries{});
        EXPECT_EQ(Y_SETENV("ONLY", "1"), 0);
        EXPECT_EQ(All(), (Entries{{"ONLY", "1"}}));
        return INT{0};
      },
      OnlyEnv({})));
}

// Each entry "Vnn=" and 100 bytes takes 105 bytes of the area.
TEST_F(Env, StartKeepsTheWholeEntriesThatFit) {
  std::map<std::string, std::string> env;
  // Forty entries need 4200 bytes, about twice the area; neighbouring ones have different letters,
  // so a value stored under a wrong name is noticed.
  for (int i = 10; i < 50; ++i)
    env['V' + std::to_string(i)] =
        std::string(100, static_cast<char>('a' + i % 26));
  ExpectCleanLife(ytest::RunLife(
      [env] {
        Entries kept = All();
        // One byte is kept for the list's end: 2047 / 105 gives 19 entries, and no part of a
        // twentieth may appear.
        EXPECT_EQ(kept.size(), (AREA - 1) / 105);
        for (const auto &[name, value] : kept)
          EXPECT_EQ(value, env.at(name)) << name;
        return INT{0};
      },
      OnlyEnv(env)));
}

TEST_F(Env, StartLeavesOutAnEntryLargerThanTheArea) {
  ExpectCleanLife(ytest::RunLife(
      [] {
        // B alone exceeds the area and is skipped whole; the copy does not stop there, so both
        // small entries are found.
        EXPECT_EQ(Sorted(All()), (Entries{{"A", "1"}, {"C", "3"}}));
        return INT{0};
      },
      OnlyEnv({{"A", "1"}, {"B", std::string(3000, 'b')}, {"C", "3"}})));
}

// The text has no name: no pattern finds it, not even "*", and it hides
// nothing; a value set behind it can be read back.
TEST_F(Env, TextWithoutEqualsSignIsPassedOver) {
  ExpectCleanLife(ytest::RunLife([] {
    // The count covers 12 + 9 + 12 bytes and is needed because the text contains zero bytes.
    ReloadFrom(std::string("PATH=C:\\DOS\0NOEQUALS\0TEMP=C:\\TMP\0", 33));
    EXPECT_EQ(Get("PATH"), "C:\\DOS");
    EXPECT_EQ(Get("TEMP"), "C:\\TMP");
    EXPECT_EQ(Get("NOEQUALS"), "<none>");
    EXPECT_EQ(Y_DELENV("TEMP"), 0);
    EXPECT_EQ(Y_SETENV("NEW", "1"), 0);
    EXPECT_EQ(Get("NEW"), "1");
    EXPECT_EQ(All(), (Entries{{"PATH", "C:\\DOS"}, {"NEW", "1"}}));
    TEXT out[8];
    // The result 1 is the length of NEW's value, so "N*" passed over NOEQUALS.
    EXPECT_EQ(Y_GETENVIRON("N*", 2, out), 1);
    EXPECT_EQ(Y_DELENV("*"), 0);
    EXPECT_EQ(Y_DELENV("*"), 0);
    // Two deletes remove PATH and NEW; the nameless text must not count as a third match, or the
    // loop in SetUp could misjudge when the list is empty.
    EXPECT_EQ(Y_DELENV("*"), -36);
    return INT{0};
  }));
}

TEST_F(Env, CopiedEscapesDecodeWithinTheirEntry) {
  ExpectCleanLife(ytest::RunLife([] {
    ReloadFrom(std::string("V=ab\xFF\0W=\xFF\x41\0", 11));
    TEXT out[8];
    // The FF is the last byte of V, with nothing behind it to form a pair. It stands for itself,
    // and decoding must not run on into the entry W.
    EXPECT_EQ(Y_GETENVIRON("V", 1, out), 3);
    EXPECT_EQ(std::string(out, 3), "ab\xFF");
    EXPECT_EQ(Y_GETENVIRON("W", 1, out), 1);
    // The byte behind an FF comes out two higher, 0x41 as 0x43, in the same way as a stored FE
    // comes out as 0.
    EXPECT_EQ(out[0], 0x43);
    return INT{0};
  }));
}

TEST_F(Env, BlockWithoutItsEndOrOutsideMemory) {
  ExpectCleanLife(ytest::RunLife([] {
    // Fills the block to its last byte with no zero byte behind the final text, so the copy has to
    // stop at PC_ENVSIZE by itself.
    std::string unterminated =
        std::string("X=1\0", 4) + std::string(PC_ENVSIZE - 4, 'A');
    ReloadFrom(unterminated);
    EXPECT_EQ(All(), (Entries{{"X", "1"}}));
    UBYTE *seg = PrefixWord(0x2C);
    // Points the prefix at segment F000h; the copy then comes out empty instead of keeping X from
    // the previous one.
    seg[0] = 0x00;
    seg[1] = 0xF0;
    Y_INITENV();
    EXPECT_EQ(All(), Entries{});
    return INT{0};
  }));
}

} // namespace
