// String and buffer routines.
#include "str/y_str.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A destination filled with a marker, to see what a routine wrote and that
// it wrote nothing behind.
struct Dest {
  static constexpr TEXT MARK = '#';
  TEXT BUF[32];
  Dest() { std::memset(BUF, MARK, sizeof BUF); }
  std::string WRITTEN() const {
    const void *end = std::memchr(BUF, MARK, sizeof BUF);
    return std::string(BUF, static_cast<const TEXT *>(end) - BUF);
  }
};

TEST(Strings, Slen) {
  EXPECT_EQ(Y_SLEN(""), 0);
  EXPECT_EQ(Y_SLEN("abc"), 3);
  EXPECT_EQ(Y_SLEN("\xFF\x80"), 2);
}

TEST(Strings, CopiesReturnTheirTerminator) {
  Dest d;
  TEXT *end = Y_SCPY(d.BUF, "abc");
  EXPECT_EQ(end, d.BUF + 3);
  EXPECT_EQ(d.WRITTEN(), std::string("abc", 4));

  end = Y_SCAT(d.BUF, "de");
  EXPECT_EQ(end, d.BUF + 5);
  EXPECT_EQ(d.WRITTEN(), std::string("abcde", 6));

  EXPECT_EQ(Y_SCAT(d.BUF, ""), d.BUF + 5);
  EXPECT_EQ(d.WRITTEN(), std::string("abcde", 6));
}

TEST(Strings, ScpymJoinsTheList) {
  Dest d;
  EXPECT_EQ(Y_SCPYM(d.BUF, "x", "y", "", "z", nullptr), d.BUF + 3);
  EXPECT_EQ(d.WRITTEN(), std::string("xyz", 4));

  TEXT line[] = "line";
  Dest e;
  EXPECT_EQ(Y_SCPYM(e.BUF, line, "\r\n", nullptr), e.BUF + 6);
  EXPECT_EQ(e.WRITTEN(), std::string("line\r\n", 7));
}

TEST(Strings, ScpymWithNoStringsLeavesTheDestination) {
  Dest d;
  EXPECT_EQ(Y_SCPYM(d.BUF, nullptr), d.BUF);
  EXPECT_EQ(d.WRITTEN(), "");
}

struct CompareCase {
  const char *A, *B;
  int SCMP, SCMPI; // expected values
};

TEST(Strings, CompareByUnsignedAndFoldedBytes) {
  const CompareCase cases[] = {
      {"", "", 0, 0},
      {"abc", "abc", 0, 0},
      {"abc", "ab", 'c', 'C'},                 // the next byte minus 0
      {"ab", "abc", -'c', -'C'},               //
      {"A", "\xE1", 0x41 - 0xE1, 0x41 - 0xE1}, // bytes are unsigned
      {"hello", "HELLO", 'h' - 'H', 0},
      {"\x82t\x82", "ETE", 0x82 - 'E', 0},   // e acute folds to E
      {"\xB5", "A", 0xB5 - 'A', 0xB5 - 'A'}, // capital A acute keeps its accent
      {"a", "B", 'a' - 'B', 'A' - 'B'},
  };
  for (const CompareCase &c : cases) {
    EXPECT_EQ(Y_SCMP(c.A, c.B), c.SCMP) << c.A << " / " << c.B;
    EXPECT_EQ(Y_SCMPI(c.A, c.B), c.SCMPI) << c.A << " / " << c.B;
  }
}

TEST(Strings, SlocAndSlocr) {
  const struct {
    const char *S;
    INT VALUE;
    INT FIRST, LAST;
  } cases[] = {
      {"abcabc", 'b', 1, 4},
      {"abc", 'a', 0, 0},
      {"abc", 'z', -1, -1},
      {"abc", 0, -1, -1},
      {"", 'a', -1, -1},
      {"", 0, -1, -1},
      {"abc", 256 + 'a', -1, -1},
      {"a\xE1", 0xE1, 1, 1},
      {"a\xE1", -0x100 + 0xE1, -1, -1}, // a negative value is no byte
  };
  for (auto c : cases) {
    EXPECT_EQ(Y_SLOC(c.S, c.VALUE), c.FIRST) << c.S << " " << c.VALUE;
    EXPECT_EQ(Y_SLOCR(c.S, c.VALUE), c.LAST) << c.S << " " << c.VALUE;
  }
}

// The scan from the end stops at the first byte: the sanitizer sees any
// read in front of this exactly sized string.
TEST(Strings, SlocrReadsNothingInFrontOfTheString) {
  auto s = std::make_unique<TEXT[]>(3);
  s[0] = 'x';
  s[1] = 'y';
  s[2] = 0;
  EXPECT_EQ(Y_SLOCR(s.get(), 'q'), -1);
  EXPECT_EQ(Y_SLOCR(s.get(), 'x'), 0);
}

TEST(Buffers, BcmpiComparesTheShorterLengthFolded) {
  const struct {
    const char *A;
    INT LA;
    const char *B;
    INT LB;
    int EXPECTED;
  } cases[] = {
      {"abc", 3, "abc", 2, 1},
      {"abc", 2, "abc", 3, -1},
      {"abc", 3, "ABC", 3, 0},
      {"ab", 2, "ACx", 3, 'B' - 'C'},    // a byte difference wins over length
      {"a\0b", 3, "A\0c", 3, 'B' - 'C'}, // zero bytes are data
      {"loc", 3, "LOC::", 3, 0},
      {"\x94", 1, "O", 1, 0},
      {"", 0, "", 0, 0},
  };
  for (auto c : cases)
    EXPECT_EQ(Y_BCMPI(c.A, c.LA, c.B, c.LB), c.EXPECTED) << c.A << " / " << c.B;
}

// Copies within one area, checked against std::memmove.
TEST(Buffers, BcpyHandlesOverlap) {
  const struct {
    int FROM, TO;
    UINT COUNT;
  } cases[] = {
      {0, 1, 10}, {1, 0, 10},  {0, 3, 10}, {5, 2, 10},
      {4, 4, 10}, {0, 20, 10}, {3, 9, 0},
  };
  for (auto c : cases) {
    std::vector<UBYTE> ours(32), theirs(32);
    for (size_t i = 0; i < ours.size(); ++i)
      ours[i] = theirs[i] = static_cast<UBYTE>(i + 1);
    TEXT *end = Y_BCPY(ours.data() + c.TO, ours.data() + c.FROM, c.COUNT);
    std::memmove(theirs.data() + c.TO, theirs.data() + c.FROM, c.COUNT);
    EXPECT_EQ(ours, theirs) << c.FROM << " -> " << c.TO;
    EXPECT_EQ(end, reinterpret_cast<TEXT *>(ours.data() + c.TO + c.COUNT));
  }
}

// A block of the 64 KB data segment can be larger than an INT count.
TEST(Buffers, BcpyMovesMoreThan32767Bytes) {
  constexpr UINT count = 40000;
  std::vector<UBYTE> ours(count + 7), theirs;
  for (size_t i = 0; i < ours.size(); ++i)
    ours[i] = static_cast<UBYTE>(i * 7);
  theirs = ours;
  Y_BCPY(ours.data() + 7, ours.data(), count);
  std::memmove(theirs.data() + 7, theirs.data(), count);
  EXPECT_EQ(ours, theirs);
}

TEST(Buffers, BfilStoresTheLowByte) {
  Dest d;
  EXPECT_EQ(Y_BFIL(d.BUF, 5, 0x1241), d.BUF + 5);
  EXPECT_EQ(d.WRITTEN(), "AAAAA");
  EXPECT_EQ(Y_BFIL(d.BUF, 0, 'z'), d.BUF);
  EXPECT_EQ(d.WRITTEN(), "AAAAA");
  Y_BFIL(d.BUF, 3, -1);
  EXPECT_EQ(d.WRITTEN(), "\xFF\xFF\xFF"
                         "AA");
}

TEST(Buffers, BlocSearchesCountedBytes) {
  const char buf[] = {'a', '*', 0, '?', TEXT(0xE1), 'a'};
  const struct {
    INT COUNT, VALUE, EXPECTED;
  } cases[] = {
      {6, 'a', 0},   {6, '?', 3},        {6, 0, 2},
      {6, 0xE1, 4},  {3, '?', -1},       {0, 'a', -1},
      {-1, 'a', -1}, {6, 256 + 'a', -1}, {6, -0x100 + 0xE1, -1},
  };
  for (auto c : cases)
    EXPECT_EQ(Y_BLOC(buf, c.COUNT, c.VALUE), c.EXPECTED)
        << c.COUNT << " " << c.VALUE;
}

} // namespace
