// Character classes and case folding over code page 850.
#include "str/y_str.h"

#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct ClassTest {
  const char *NAME;
  INT (*OURS)(INT);
  int (*CLIB)(int); // the C library's test in the "C" locale
};

// The lambdas give each C function a plain int (*)(int) type; names such as std::isupper can also
// be overloaded templates, whose address would be ambiguous.
const ClassTest CLASSES[] = {
    {"upper", Y_ISUPPER, [](int c) { return std::isupper(c); }},
    {"lower", Y_ISLOWER, [](int c) { return std::islower(c); }},
    {"alpha", Y_ISALPHA, [](int c) { return std::isalpha(c); }},
    {"digit", Y_ISDIGIT, [](int c) { return std::isdigit(c); }},
    {"alnum", Y_ISALNUM, [](int c) { return std::isalnum(c); }},
    {"xdigit", Y_ISXDIGIT, [](int c) { return std::isxdigit(c); }},
    {"space", Y_ISSPACE, [](int c) { return std::isspace(c); }},
    {"punct", Y_ISPUNCT, [](int c) { return std::ispunct(c); }},
    {"graph", Y_ISGRAPH, [](int c) { return std::isgraph(c); }},
    {"print", Y_ISPRINT, [](int c) { return std::isprint(c); }},
    {"cntrl", Y_ISCNTRL, [](int c) { return std::iscntrl(c); }},
};

TEST(CharClass, LowerHalfAgreesWithTheCLocale) {
  // The C library may return any nonzero value for a member, so its result is reduced to 0 or 1.
  // The library's own tests must return exactly 1.
  for (const ClassTest &t : CLASSES)
    for (INT c = 0; c < 128; ++c)
      EXPECT_EQ(t.OURS(c), t.CLIB(c) != 0 ? 1 : 0)
          << t.NAME << " of 0x" << std::hex << c;
}

TEST(CharClass, CodesOutsideTheTablesAreInNoClass) {
  // 256 + 'A' and -256 + '0' have the low bytes of a letter and a digit, so a test that cut its
  // argument to a byte would wrongly find a class. The list also holds both ends of a 16-bit INT.
  const INT outside[] = {256, 256 + 'A', 0x7FFF, -1, -256 + '0', -32768};
  for (const ClassTest &t : CLASSES)
    for (INT c : outside)
      EXPECT_EQ(t.OURS(c), 0) << t.NAME << " of " << c;
}

TEST(CharClass, UpperHalfHasNoDigitsOrControls) {
  for (INT c = 128; c < 256; ++c) {
    EXPECT_EQ(Y_ISDIGIT(c), 0) << c;
    EXPECT_EQ(Y_ISXDIGIT(c), 0) << c;
    EXPECT_EQ(Y_ISCNTRL(c), 0) << c;
  }
}

// The cases cover several classes, not only capitals; the name refers to the upper half of the
// code page.
struct UpperCase {
  INT CODE;
  INT (*CHECK)(INT);
  INT EXPECTED;
};

TEST(CharClass, UpperHalfFollowsCodePage850) {
  const UpperCase cases[] = {
      {0x82, Y_ISALPHA, 1}, // e acute
      {0x82, Y_ISLOWER, 1}, //
      {0xE1, Y_ISUPPER, 1}, // sharp s counts as a capital
      {0x90, Y_ISUPPER, 1}, // E acute
      {0xFF, Y_ISSPACE, 1}, // non-breaking space
      {0xFF, Y_ISPRINT, 1}, //
      {0xFF, Y_ISGRAPH, 0}, //
      {0x9C, Y_ISPUNCT, 1}, // pound sign
      {0xD5, Y_ISALPHA, 0}, // dotless i is a symbol here
      {0xB0, Y_ISPRINT, 0}, // shading block: no class at all
      {0xC4, Y_ISPUNCT, 0}, // box drawing
      {0xFE, Y_ISGRAPH, 0}, // square bullet
  };
  for (const UpperCase &c : cases)
    EXPECT_EQ(c.CHECK(c.CODE), c.EXPECTED) << "0x" << std::hex << c.CODE;
}

TEST(Fold, LowerHalfFoldsLikeToupper) {
  for (INT c = 0; c < 128; ++c)
    EXPECT_EQ(Y_TOFOLD(c), std::toupper(c)) << c;
}

TEST(Fold, ValuesOutsideTheTableAreUnchanged) {
  // 256 + 'a' and -256 + 'a' share their low byte with 'a' and would come back as 'A' if the fold
  // looked at that byte alone.
  for (INT c : {256, 256 + 'a', 0x7FFF, -1, -256 + 'a', -32768})
    EXPECT_EQ(Y_TOFOLD(c), c);
}

TEST(Fold, AccentedLettersFoldAsCodePage850Says) {
  // Folding is not the removal of all accents. 0x82 becomes a plain E, 0x86 becomes the accented
  // capital 0x8F, and capitals such as 0xB5 stay as they are, so 0xB5 does not compare equal to
  // 'A'.
  const struct {
    INT FROM, TO;
  } cases[] = {
      {0x82, 'E'},  {0x94, 'O'},  {0xA4, 'N'},  {0x87, 'C'},  {0x9F, 'F'},
      {0x86, 0x8F}, {0x9B, 0x9D}, {0xE1, 0xE1}, {0xB5, 0xB5}, {0xDE, 0xDE},
      {0x8F, 0x8F}, {0xE6, 0xE6}, {0xFF, 0xFF}, {0x9C, 0x9C},
  };
  for (auto c : cases)
    EXPECT_EQ(Y_TOFOLD(c.FROM), c.TO) << "0x" << std::hex << c.FROM;
}

// Properties every comparison in the library relies on.
TEST(Fold, TableIsAConsistentUpperCaseFolding) {
  int changedInUpperHalf = 0;
  std::vector<std::pair<INT, INT>> toAccented;
  for (INT c = 0; c < 256; ++c) {
    INT f = Y_TOFOLD(c);
    // A folded string can be folded again without harm: 0x82 gives 'E', and 'E' gives 'E'.
    EXPECT_EQ(Y_TOFOLD(f), f) << "folding twice changes 0x" << std::hex << c;
    // Only the terminator folds to 0; otherwise a folded string could end too early or run past
    // its end.
    EXPECT_EQ(f == 0, c == 0) << "0x" << std::hex << c;
    if (f == c)
      continue;
    EXPECT_EQ(Y_ISALPHA(c), 1) << "0x" << std::hex << c;
    EXPECT_EQ(Y_ISUPPER(f), 1) << "0x" << std::hex << c;
    if (c >= 128)
      ++changedInUpperHalf;
    if (f >= 128)
      toAccented.push_back({c, f});
  }
  // Of these 55 codes, the five pairs below fold to another code of the upper half; the other 50
  // become plain ASCII capitals.
  EXPECT_EQ(changedInUpperHalf, 55);
  const std::vector<std::pair<INT, INT>> accented = {
      {0x86, 0x8F}, {0x91, 0x92}, {0x9B, 0x9D}, {0xD0, 0xD1}, {0xE7, 0xE8}};
  // The pairs must be listed by ascending code, the order in which the loop collects them.
  EXPECT_EQ(toAccented, accented);
}

TEST(Fold, ScpyfFoldsEveryByteAndStopsAtTheTerminator) {
  const TEXT src[] = {'G', 'r', TEXT(0x94), TEXT(0xE1), 'e', 0};
  const TEXT expected[] = {'G', 'R', 'O', TEXT(0xE1), 'E', 0, '#'};
  TEXT dst[sizeof expected];
  // The marker behind the terminator must survive, which memcmp checks because expected ends with
  // '#' after its 0.
  Y_BFIL(dst, sizeof dst, '#');
  EXPECT_EQ(Y_SCPYF(dst, src), dst + 5);
  EXPECT_EQ(0, std::memcmp(dst, expected, sizeof expected));
}

TEST(Fold, SconfFoldsInPlace) {
  TEXT s[] = "data.wk1 \x82t\x82";
  Y_SCONF(s);
  EXPECT_STREQ(s, "DATA.WK1 ETE");
  TEXT empty[] = "";
  Y_SCONF(empty);
  EXPECT_EQ(empty[0], 0);
}

TEST(Skip, WhiteSpaceAndWords) {
  // Both functions stop at the terminator, so a string of three blanks gives 3 and 0. The literals
  // are split after \xFF because a following "a" or "c" would be read as another hex digit.
  const struct {
    const char *S;
    int WH, CH; // offsets that Y_SKIPWH and Y_SKIPCH return
  } cases[] = {
      {"", 0, 0},
      {"   ", 3, 0},
      {"word", 0, 4},
      {" \t\r\n\v\f\xFF"
       "a b",
       7, 0},
      {"ab\xFF"
       "c",
       0, 2},
      {"ab\x01 c", 0, 3}, // a control character is not white space
  };
  for (auto c : cases) {
    EXPECT_EQ(Y_SKIPWH(c.S) - c.S, c.WH) << '"' << c.S << '"';
    EXPECT_EQ(Y_SKIPCH(c.S) - c.S, c.CH) << '"' << c.S << '"';
  }
  // A writable string must yield a writable pointer, which the assignment to p checks at compile
  // time.
  TEXT mutableText[] = "  x";
  TEXT *p = Y_SKIPWH(mutableText);
  EXPECT_EQ(p, mutableText + 2);
  EXPECT_EQ(Y_SKIPCH(p), mutableText + 3);
}

} // namespace
