// The formatter: its directive language, the bounded engine, field
// placement and the typed front ends.
#include "text/y_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

Y_ARG S(const char *s) { return Y_PTRARG(s); }

constexpr TEXT UNTOUCHED = '#';

// Runs the formatter into a buffer of `UNTOUCHED` bytes; the text written,
// and a check that nothing behind it was touched.
std::string FORMAT(const std::string &format, const std::vector<Y_ARG> &args,
                   std::size_t limit = SIZE_MAX, std::size_t count = SIZE_MAX) {
  std::vector<TEXT> out(40000, UNTOUCHED);
  // The words live in an array of exactly their number, so that reading
  // past them is caught under AddressSanitizer.
  std::vector<Y_ARG> words(args);
  std::size_t n = limit == SIZE_MAX && count == SIZE_MAX
                      ? static_cast<std::size_t>(
                            Y_ATOB(out.data(), format.c_str(), words.data()))
                      : Y_ATOBN(out.data(), limit, format.c_str(), words.data(),
                                count == SIZE_MAX ? words.size() : count);
  EXPECT_LE(n, out.size());
  EXPECT_EQ(out[n], UNTOUCHED) << "written behind the text";
  return std::string(out.data(), n);
}

struct FormatCase {
  std::string format;
  std::vector<Y_ARG> args; // 32-bit values as two words, low first
  std::string output;
};

void PrintTo(const FormatCase &c, std::ostream *os) {
  *os << "format \"" << c.format << "\"";
}

class Formats : public testing::TestWithParam<FormatCase> {};

TEST_P(Formats, GiveTheirText) {
  const FormatCase &c = GetParam();
  EXPECT_EQ(FORMAT(c.format, c.args), c.output);
}

const FormatCase DIRECTIVE_LANGUAGE[] = {
    {"%5d", {42}, "   42"},
    {"%05d", {42}, "00042"},
    {"%+05d", {42}, "00042"},
    {"%-05d", {42}, "42000"},
    {"%05d", {static_cast<UWORD>(-42)}, "00-42"},
    {"%-5d", {42}, "42"},
    {"%=.6s", {S("ab")}, "..ab.."},
    {"%=.7s", {S("ab")}, "...ab.."},
    {"%2d", {12345}, "12"},
    {"%3s", {S("abcdef")}, "abc"},
    {"%0d", {99}, ""},
    {"%x", {0xABCD}, "ABCD"},
    {"%lx", {0x1F, 0}, "1F"},
    {"%B", {5, 0}, "101"},
    {"%d", {0x8000}, "-32768"},
    {"%D", {0x0000, 0x8000}, "-2147483648"},
    {"%f%d", {7}, "7"},
    {"%4f", {}, "    "},
    {"%w", {0x4142}, "\x42\x41"},
    {"%m", {0x4142}, "\x41\x42"},
    {"%1m", {0x4142}, "\x41"},
    {"%%", {}, "%"},
    {"%3%", {}, "  %"},
    {"% d", {}, "% d"},
    {"", {}, ""},
    {"%-*6s", {'.', S("ab")}, "ab...."},
    {"%ld", {0xFFFE, 0xFFFF}, "-2"},
    {"%Ld", {0x86A0, 0x0001}, "100000"},
    {"%lq", {}, "%Q"},
    {"%\xff", {}, "%\xff"},
    {"%q", {}, "%q"},
    {"%5q", {}, "   %q"},
    {"%M", {0x4344, 0x4142}, "ABCD"},
    {"%W", {0x4344, 0x4142}, "DCBA"},
    {"%w", {0x0041}, "A\0"s},
    {"%C%d", {0x41, 0x99, 7}, "A7"},
    {"%c%d", {0x41, 7}, "A7"},
    {"\rRecord %d", {12}, "\rRecord 12"},
    {"operating system error [%lx]", {0x12, 0}, "operating system error [12]"},
    {"unknown error [%d]", {5}, "unknown error [5]"},
    {"%u", {0xFFFF}, "65535"},
    {"%U", {0xFFFF, 0xFFFF}, "4294967295"},
    {"%X", {0xBEEF, 0xDEAD}, "DEADBEEF"},
    {"%o %O", {8, 8, 0}, "10 10"},
    {"%b", {0}, "0"},
    {"%3c", {'x'}, "  x"},
    {"%s|%S", {S("a"), S("b")}, "a|b"},
    {"%l%", {}, "%"},
    {"%lF%d", {3}, "3"},
    {"%=*7s", {'.', S("ab")}, "...ab.."},
    {"%*d", {4, 42}, "  42"},
    {"%5*d", {3, 42}, " 42"},
    {"%+x3d|", {7}, "xx7|"},
    {"%+x05d", {42}, "xxx42"}, // a fill given wins over the width's 0
    {"%-%3d", {1}, "1%%"},
    {"\\n%d", {1}, "\\n1"},
};
INSTANTIATE_TEST_SUITE_P(Language, Formats,
                         testing::ValuesIn(DIRECTIVE_LANGUAGE));

// Formats and arguments outside the rules: the format's end, oversized and
// negative widths, a null string.
const FormatCase OUTSIDE_THE_RULES[] = {
    {"ab%", {}, "ab"},
    {"ab%-", {}, "ab"},
    {"ab%-x", {}, "ab"},
    {"ab%=x12", {}, "ab"},
    {"ab%5", {}, "ab"},
    {"ab%*", {3}, "ab"},
    {"ab%l", {}, "ab"},
    {"%70000d", {1}, "%70000d"},
    {"%40000d", {1}, "%40000d"},
    {"%32767d", {1}, std::string(32766, ' ') + "1"},
    {"%-x40000d", {1}, "%40000d"},
    {"%*d", {static_cast<UWORD>(-5), 42}, "42"},
    {"%*d", {static_cast<UWORD>(-1), 42}, "42"},
    {"%*d", {40000, 42}, "42"},
    {"<%s>", {0}, "<>"},
};
INSTANTIATE_TEST_SUITE_P(OutsideTheRules, Formats,
                         testing::ValuesIn(OUTSIDE_THE_RULES));

// ---- The bounded engine -----------------------------------------------------

struct BoundedCase {
  std::string format;
  std::vector<Y_ARG> args;
  std::size_t limit;
  std::size_t count; // argument words available
  std::string output;
};

void PrintTo(const BoundedCase &c, std::ostream *os) {
  *os << "format \"" << c.format << "\" limit " << c.limit << " words "
      << c.count;
}

class Bounded : public testing::TestWithParam<BoundedCase> {};

TEST_P(Bounded, CutsAtTheLimitAndReadsOnlyTheWordsGiven) {
  const BoundedCase &c = GetParam();
  EXPECT_EQ(FORMAT(c.format, c.args, c.limit, c.count), c.output);
}

const BoundedCase BOUNDED[] = {
    {"abcdef", {}, 3, 0, "abc"},
    {"abc", {}, 0, 0, ""},
    {"%5d", {42}, 2, 1, "  "},
    {"%5d", {42}, 4, 1, "   4"},
    {"%-.5s", {S("ab")}, 3, 1, "ab."},
    {"%=.7s", {S("ab")}, 4, 1, "...a"},
    {"x%32767dy", {1}, 4, 1, "x   "},
    {"%d|%s|%D|%c", {}, 100, 0, "0||0|\0"s},
    {"%d %d", {5}, 100, 1, "5 0"},
    {"%lx %d", {0x1F}, 100, 1, "1F 0"},
    {"%-*5d", {}, 100, 0, "0\0\0\0\0"s},
    // A value with no width goes straight into the output when the room
    // left holds any conversion's text (36 bytes), else through the scratch
    // area; a string is placed from where it lies either way.
    {"ab%U", {0xFFFF, 0xFFFF}, 38, 2, "ab4294967295"},
    {"ab%U", {0xFFFF, 0xFFFF}, 37, 2, "ab4294967295"},
    {"%B", {0xFFFF, 0xFFFF}, 36, 2, std::string(32, '1')},
    {"%B", {0xFFFF, 0xFFFF}, 35, 2, std::string(32, '1')},
    {"%B", {0xFFFF, 0xFFFF}, 20, 2, std::string(20, '1')},
    {"%s",
     {S("0123456789012345678901234567890123456789")},
     37,
     1,
     "0123456789012345678901234567890123456"},
};
INSTANTIATE_TEST_SUITE_P(Table, Bounded, testing::ValuesIn(BOUNDED));

// Runs of literal text of every length up to past the longest short copy,
// ended by the terminator or by a directive and cut at every limit around
// their end: the end falls at every place of the scan and every copy size.
TEST(Literals, CopyEveryRunLengthUpToTheLimit) {
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string run;
    for (std::size_t i = 0; i < length; ++i)
      run += static_cast<char>('A' + i % 26);
    for (const bool directive : {false, true}) {
      const std::string format = directive ? run + "%d" : run;
      const std::string whole = directive ? run + "7" : run;
      // length - 1 wraps to no limit for the empty run.
      for (std::size_t limit : {length - 1, length, length + 1, SIZE_MAX}) {
        SCOPED_TRACE("format \"" + format + "\" limit " +
                     std::to_string(limit));
        std::string expected = whole.substr(0, std::min(limit, whole.size()));
        EXPECT_EQ(FORMAT(format, {7}, limit, 1), expected);
      }
    }
  }
}

// ---- Field placement --------------------------------------------------------

struct FieldCase {
  INT width;
  const char *text;
  INT length;
  INT align;
  std::string field;
};

const FieldCase FIELDS[] = {
    {5, "ab", 2, Y_LEFT, "ab..."},   {5, "ab", 2, Y_RIGHT, "...ab"},
    {5, "ab", 2, Y_CENTRE, "..ab."}, {4, "ab", 2, Y_CENTRE, ".ab."},
    {-1, "abc", 3, Y_RIGHT, "abc"},  {2, "abc", 3, Y_CENTRE, "ab"},
    {0, "abc", 3, Y_LEFT, ""},       {-7, "abc", 3, Y_RIGHT, "abc"},
    {3, "abc", -2, Y_LEFT, "..."},   {3, "a", 1, 9, "..a"},
};

class Fields : public testing::TestWithParam<FieldCase> {};

TEST_P(Fields, HoldExactlyTheirWidth) {
  const FieldCase &c = GetParam();
  TEXT out[16];
  std::memset(out, UNTOUCHED, sizeof out);
  TEXT *end = Y_JTOB(out, c.width, c.text, c.length, c.align, 0x100 | '.');
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(end - out)), c.field);
  EXPECT_EQ(*end, UNTOUCHED);
}

INSTANTIATE_TEST_SUITE_P(Table, Fields, testing::ValuesIn(FIELDS));

// ---- Front ends with typed arguments ---------------------------------------

TEST(Atos, BuildsTheWordsFromTheArgumentTypesAndTerminates) {
  TEXT out[64];
  std::memset(out, UNTOUCHED, sizeof out);
  INT n = Y_ATOS(out, "%d|%lx|%s|%c|%u", INT(-5), Y_UL(0x1F), "ab", TEXT('z'),
                 UINT(65535));
  EXPECT_EQ(std::string(out), "-5|1F|ab|z|65535");
  EXPECT_EQ(n, 16);
  EXPECT_EQ(out[n + 1], UNTOUCHED);
}

TEST(Atos, EmptyFormatWritesOnlyTheTerminator) {
  TEXT out[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
  EXPECT_EQ(Y_ATOS(out, ""), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], UNTOUCHED);
}

// A format known only at run time is not checked: the words it lacks read
// as 0.
TEST(Atos, DirectivesBeyondTheArgumentsReadZero) {
  TEXT out[16];
  EXPECT_EQ(Y_ATOS(out, Y_RUNTIME("%d%d%d%s."), INT(3)), 4);
  EXPECT_EQ(std::string(out), "300.");
}

TEST(Atos, LongArgumentsTakeTwoWords) {
  TEXT out[32];
  Y_ATOS(out, "%D %d", Y_L(-100000), INT(9));
  EXPECT_EQ(std::string(out), "-100000 9");
}

// Every directive letter, flag and "*" compiles with the argument it takes
// (a character or a 16-bit value for a word, Y_L/Y_UL for a 32-bit value, a
// string pointer or null for a string), and the checked call formats it.
TEST(Atos, CheckedFormatsTakeEveryDirectiveWithItsArgument) {
  const UBYTE bytes[] = {'u', 'b', 0};
  struct ROW {
    std::string output;
    std::string formatted;
  };
  TEXT o[40];
  const ROW rows[] = {
      {"-5", (Y_ATOS(o, "%d", INT(-5)), o)},
      {"-100000", (Y_ATOS(o, "%D", Y_L(-100000)), o)},
      {"65535", (Y_ATOS(o, "%u", UINT(65535)), o)},
      {"70000", (Y_ATOS(o, "%U", Y_UL(70000)), o)},
      {"BEEF", (Y_ATOS(o, "%x", UINT(0xBEEF)), o)},
      {"DEADBEEF", (Y_ATOS(o, "%X", Y_UL(0xDEADBEEF)), o)},
      {"10", (Y_ATOS(o, "%o", UINT(8)), o)},
      {"20", (Y_ATOS(o, "%O", Y_UL(16)), o)},
      {"101", (Y_ATOS(o, "%b", UINT(5)), o)},
      {"110", (Y_ATOS(o, "%B", Y_UL(6)), o)},
      {"z", (Y_ATOS(o, "%c", TEXT('z')), o)},
      {"A", (Y_ATOS(o, "%C", Y_UL('A')), o)},
      {"ab", (Y_ATOS(o, "%s", "ab"), o)},
      {"ub", (Y_ATOS(o, "%S", bytes), o)},
      {"", (Y_ATOS(o, "%f%F"), o)},
      {"BA", (Y_ATOS(o, "%w", UINT(0x4142)), o)},
      {"DCBA", (Y_ATOS(o, "%W", Y_UL(0x41424344)), o)},
      {"AB", (Y_ATOS(o, "%m", UINT(0x4142)), o)},
      {"ABCD", (Y_ATOS(o, "%M", Y_UL(0x41424344)), o)},
      {"%|%q|%Q", (Y_ATOS(o, "%%|%q|%lq"), o)},
      {"-2 1F", (Y_ATOS(o, "%ld %Lx", Y_L(-2), Y_UL(0x1F)), o)},
      {"ab....", (Y_ATOS(o, "%-*6s", TEXT('.'), "ab"), o)},
      {"  42|x..", (Y_ATOS(o, "%*d|%-.*c", INT(4), INT(42), UINT(3), 'x'), o)},
      {"A|65", (Y_ATOS(o, "%c|%d", INT(65), TEXT('A')), o)},
      {"[]", (Y_ATOS(o, "[%s]", nullptr), o)},
      {"% d", (Y_ATOS(o, "% d"), o)},
      {"1%%", (Y_ATOS(o, "%-%3d", INT(1)), o)},
      {"%32768d", (Y_ATOS(o, "%32768d"), o)},
  };
  for (const ROW &row : rows)
    EXPECT_EQ(row.formatted, row.output);
}

// The array's size is the bound: the text is cut there, nothing is written
// behind it, and no terminator is added.
TEST(Format, CutsAtTheArraysSizeAndTakesTypedArguments) {
  struct {
    TEXT out[8];
    TEXT behind[4];
  } area;
  std::memset(&area, UNTOUCHED, sizeof area);
  EXPECT_EQ(Y_FORMAT(area.out, "%U|%s", Y_UL(70000), "abcdef"), 8);
  EXPECT_EQ(std::string(area.out, 8), "70000|ab");
  EXPECT_EQ(std::string(area.behind, 4), std::string(4, UNTOUCHED));

  std::memset(&area, UNTOUCHED, sizeof area);
  EXPECT_EQ(Y_FORMAT(area.out, "\rR %d", INT(-7)), 5);
  EXPECT_EQ(std::string(area.out, 6), "\rR -7"s + UNTOUCHED);
}

} // namespace
