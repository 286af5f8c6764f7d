// Number conversions: the digit writers and the readers on a text cursor.
#include "text/y_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- Writers --------------------------------------------------------------

struct WriteCase {
  const char *name;
  // A plain function pointer: the table's lambdas capture nothing, so each converts to it.
  INT (*write)(TEXT *buffer);
  std::string digits;
};

// The expected count is the length of `digits`, so an empty string also demands a return value of
// 0.
const WriteCase WRITES[] = {
    {"zero", [](TEXT *b) { return Y_GTOB(b, 0, 10); }, "0"},
    {"hex max", [](TEXT *b) { return Y_GTOB(b, 65535, 16); }, "FFFF"},
    {"binary", [](TEXT *b) { return Y_GTOB(b, 5, 2); }, "101"},
    {"radix 36", [](TEXT *b) { return Y_GTOB(b, 35, 36); }, "Z"},
    {"16 binary digits", [](TEXT *b) { return Y_GTOB(b, 65535, 2); },
     std::string(16, '1')},
    {"exact power", [](TEXT *b) { return Y_GTOB(b, 4096, 16); }, "1000"},
    {"32 binary digits", [](TEXT *b) { return Y_GLTOB(b, 4294967295u, 2); },
     std::string(32, '1')},
    {"long hex", [](TEXT *b) { return Y_GLTOB(b, 0xDEADBEEFu, 16); },
     "DEADBEEF"},
    {"long octal", [](TEXT *b) { return Y_GLTOB(b, 8, 8); }, "10"},
    {"int min", [](TEXT *b) { return Y_ITOB(b, -32768); }, "-32768"},
    {"int small", [](TEXT *b) { return Y_ITOB(b, 7); }, "7"},
    {"int minus one", [](TEXT *b) { return Y_ITOB(b, -1); }, "-1"},
    {"int max", [](TEXT *b) { return Y_ITOB(b, 32767); }, "32767"},
    {"long min",
     [](TEXT *b) { return Y_LTOB(b, static_cast<LONG>(0x80000000u)); },
     "-2147483648"},
    {"long max", [](TEXT *b) { return Y_LTOB(b, 2147483647); }, "2147483647"},
    {"long zero", [](TEXT *b) { return Y_LTOB(b, 0); }, "0"},
    // Radices the callers never pass write nothing.
    {"radix 1", [](TEXT *b) { return Y_GTOB(b, 5, 1); }, ""},
    {"radix 0", [](TEXT *b) { return Y_GLTOB(b, 5, 0); }, ""},
    {"radix 37", [](TEXT *b) { return Y_GTOB(b, 5, 37); }, ""},
};

class Writers : public testing::TestWithParam<WriteCase> {};

// The buffer is filled with '#' so that the byte just behind the digits shows whether the writer
// went too far. The longest row has 32 digits, which leaves room for that byte in the 40.
TEST_P(Writers, WriteBareDigitsAndReturnTheirCount) {
  const WriteCase &c = GetParam();
  TEXT buffer[40];
  std::memset(buffer, '#', sizeof buffer);
  INT n = c.write(buffer);
  // Fatal on purpose: the lines below use `n` as a length and an index, so a wrong count must stop
  // the test here.
  ASSERT_EQ(n, static_cast<INT>(c.digits.size()));
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), c.digits);
  EXPECT_EQ(buffer[n], '#') << "wrote a terminator or more";
}

// GoogleTest takes only letters, digits and underscores in these names, so "hex max" becomes
// "hex_max". Two rows whose names differ only in other characters would collide.
INSTANTIATE_TEST_SUITE_P(Table, Writers, testing::ValuesIn(WRITES),
                         [](const auto &info) {
                           std::string s = info.param.name;
                           for (char &ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return s;
                         });

// ---- Decimal writers --------------------------------------------------------
// Each against the standard library's digits, around every digit-count
// boundary (the last value of a count and the first of the next, both signs)
// and at the ends of its range.

struct DecimalWriter {
  const char *name;
  // long long holds the ranges of all four writers, from -2147483648 to 4294967295; each lambda
  // narrows the value to its writer's own type.
  long long min, max;
  INT (*write)(TEXT *buffer, long long value);
};

// The DecimalDigits test picks GLTOB by its position, element 1, so a reordering must be matched
// there.
const DecimalWriter DECIMALWRITERS[] = {
    {"GTOB", 0, 65535,
     [](TEXT *b, long long v) { return Y_GTOB(b, static_cast<UINT>(v), 10); }},
    {"GLTOB", 0, 4294967295,
     [](TEXT *b, long long v) {
       return Y_GLTOB(b, static_cast<ULONG>(v), 10);
     }},
    {"ITOB", -32768, 32767,
     [](TEXT *b, long long v) { return Y_ITOB(b, static_cast<INT>(v)); }},
    {"LTOB", -2147483648, 2147483647,
     [](TEXT *b, long long v) { return Y_LTOB(b, static_cast<LONG>(v)); }},
};

void PrintTo(const DecimalWriter &w, std::ostream *os) { *os << w.name; }

// For p = 100 the candidates are 99, 100, -99 and -100, and those outside the writer's range are
// dropped. ITOB thus gets nothing beyond 10000 except its two ends. Zero comes twice when `min` is
// 0, which does no harm.
std::vector<long long> BOUNDARIES(long long min, long long max) {
  std::vector<long long> values{0, min, max};
  for (long long p = 10; p <= 10000000000; p *= 10)
    for (long long v : {p - 1, p, 1 - p, -p})
      if (v >= min && v <= max)
        values.push_back(v);
  return values;
}

// The digits that the writer gives for `v`, with a check that nothing
// behind them was touched.
std::string DIGITS(const DecimalWriter &w, long long v) {
  // The longest text, "-2147483648", has 11 characters, so the byte behind it still lies in the
  // buffer.
  TEXT buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  INT n = w.write(buffer, v);
  // Not an ASSERT, which needs a function returning void; the early return below keeps a bad `n`
  // from being used as an index or a length.
  EXPECT_GT(n, 0) << v;
  if (n <= 0)
    return {};
  EXPECT_EQ(buffer[n], '#') << "wrote a terminator or more after " << v;
  return std::string(buffer, static_cast<std::size_t>(n));
}

class DecimalWriters : public testing::TestWithParam<DecimalWriter> {};

TEST_P(DecimalWriters, WriteEveryDigitCountAsTheStandardLibraryDoes) {
  const DecimalWriter &w = GetParam();
  for (long long v : BOUNDARIES(w.min, w.max))
    EXPECT_EQ(DIGITS(w, v), std::to_string(v));
}

INSTANTIATE_TEST_SUITE_P(Table, DecimalWriters,
                         testing::ValuesIn(DECIMALWRITERS),
                         [](const auto &info) { return info.param.name; });

// The digits come from the front out of a scaled value, whose precision is
// tightest where many digits follow the first: every value below 10^6, and
// every last four digits behind a head of six.
TEST(DecimalDigits, ComeOutRightForEveryShortValueAndEveryTail) {
  const DecimalWriter &w = DECIMALWRITERS[1];
  // The second range runs from 1000000000 to 1000009999: the head 100000 stays fixed while the
  // last four digits take every value.
  for (auto [first, end] :
       {std::pair{0LL, 1000000LL}, std::pair{1000000000LL, 1000010000LL}})
    for (long long v = first; v < end; ++v)
      ASSERT_EQ(DIGITS(w, v), std::to_string(v));
}

// ---- Readers --------------------------------------------------------------

enum Reader { STOG, STOGL, STOI };
// Lies outside the ranges of UINT, ULONG and INT, so no value that was really read can be mistaken
// for it.
constexpr long long UNCHANGED = -999999; // the result keeps its old value
// Put into the result before each read. Narrowed to 16 bits it is 0x5A5A, or 23130, so a row that
// expects a reader to deliver just that number would be reported as UNCHANGED.
constexpr ULONG OLDVALUE = 0x5A5A5A5Au;

// In the table, status 0 means a number was read, -1 that no digit was found and -6 that the value
// does not fit. `consumed` counts the characters the cursor moved, and is 0 in every failing row,
// even after a sign.
struct ReadCase {
  Reader reader;
  const char *text;
  INT radix;
  INT status;
  long long value; // or UNCHANGED
  int consumed;
};

// Reading stops at the first character that is no digit of the radix: "19" in radix 8 gives 1 and
// moves one character. "zz" in radix 36 is 35 * 36 + 35 = 1295. When no digit is found the result
// usually keeps its old value, but the STOGL rows in radix 16 and 36 expect it to be set to 0. For
// STOI, 32768 still fits 16 unsigned bits and is left as -32768, while 70000 does not and leaves
// the result alone.
const ReadCase READS[] = {
    {STOG, "123abc", 10, 0, 123, 3},
    {STOG, "ff", 16, 0, 255, 2},
    {STOG, "zz", 36, 0, 1295, 2},
    {STOG, "65535", 10, 0, 65535, 5},
    {STOG, "65536", 10, -6, UNCHANGED, 0},
    {STOG, "99999", 10, -6, UNCHANGED, 0},
    {STOG, "1000000", 16, -6, UNCHANGED, 0},
    {STOG, "x1", 10, -1, UNCHANGED, 0},
    {STOG, "", 10, -1, UNCHANGED, 0},
    {STOG, "17", 8, 0, 15, 2},
    {STOG, "19", 8, 0, 1, 1},
    {STOG, "1A", 10, 0, 1, 1},
    {STOG, " 5", 10, -1, UNCHANGED, 0},
    {STOG, "\x82", 16, 0, 14, 1}, // e acute folds to E
    {STOGL, "FFFFFFFF", 16, 0, 4294967295ll, 8},
    {STOGL, "ffffffff", 16, 0, 4294967295ll, 8},
    {STOGL, "4294967295", 10, 0, 4294967295ll, 10},
    {STOGL, "4294967296", 10, -6, UNCHANGED, 0},
    {STOGL, "100000000", 16, -6, UNCHANGED, 0},
    {STOGL, "12G", 16, 0, 18, 2},
    {STOGL, "777", 8, 0, 511, 3},
    {STOGL, "g", 16, -1, 0, 0},
    {STOGL, "Z", 36, -1, 0, 0},
    {STOGL, "", 16, -1, 0, 0},
    {STOGL, "\x82", 16, -1, 0, 0}, // no hexadecimal digit, whatever it folds to
    {STOGL, "9", 8, -1, UNCHANGED, 0},
    {STOGL, "08", 8, 0, 0, 1},
    {STOI, "-32768", 10, 0, -32768, 6},
    {STOI, "32767", 10, 0, 32767, 5},
    {STOI, "32768", 10, -6, 32768 - 65536, 0}, // the unsigned value is left
    {STOI, "-32769", 10, -6, 32769 - 65536, 0},
    {STOI, "70000", 10, -6, UNCHANGED, 0},
    {STOI, "+5", 10, 0, 5, 2},
    {STOI, "-0", 10, 0, 0, 2},
    {STOI, "12x", 10, 0, 12, 2},
    {STOI, "-", 10, -1, UNCHANGED, 0},
    {STOI, "+", 10, -1, UNCHANGED, 0},
    {STOI, " 5", 10, -1, UNCHANGED, 0},
    {STOI, "--5", 10, -1, UNCHANGED, 0},
};

struct Outcome {
  INT status;
  long long value;
  int consumed;
};

// Calls one reader on a fresh cursor and a result preset to OLDVALUE. T is the reader's own result
// type, so the preset and the comparison are narrowed alike.
template <class T, class F> Outcome RUN(const char *text, F read) {
  T result = static_cast<T>(OLDVALUE);
  const TEXT *p = text;
  INT status = read(&p, &result);
  long long value = result == static_cast<T>(OLDVALUE) ? UNCHANGED : result;
  return {status, value, static_cast<int>(p - text)};
}

// The lambdas give the three readers one shape for RUN. Y_STOI takes no radix, so the `radix` of a
// STOI row only appears in the trace.
Outcome READ(const ReadCase &c) {
  switch (c.reader) {
  case STOG:
    return RUN<UINT>(
        c.text, [&](const TEXT **p, UINT *r) { return Y_STOG(p, r, c.radix); });
  case STOGL:
    return RUN<ULONG>(c.text, [&](const TEXT **p, ULONG *r) {
      return Y_STOGL(p, r, c.radix);
    });
  case STOI:
    return RUN<INT>(c.text,
                    [](const TEXT **p, INT *r) { return Y_STOI(p, r); });
  }
  return {};
}

class Readers : public testing::TestWithParam<ReadCase> {};

TEST_P(Readers, ReadAsFarAsTheNumberGoes) {
  const ReadCase &c = GetParam();
  // The test's name is just a row number, so the trace is what identifies the input on a failure.
  SCOPED_TRACE(std::string("text \"") + c.text + "\" radix " +
               std::to_string(c.radix));
  Outcome o = READ(c);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.value, c.value);
  EXPECT_EQ(o.consumed, c.consumed);
}

// Named by index because the texts cannot serve: some are empty or hold signs, and " 5" occurs
// more than once.
INSTANTIATE_TEST_SUITE_P(Table, Readers, testing::ValuesIn(READS),
                         [](const auto &info) {
                           return std::to_string(info.index);
                         });

// A `TEXT **` does not convert to `const TEXT **` in C++, so this also checks that callers with a
// writable buffer can call the reader without a cast. The cursor must end on the '!'.
TEST(Readers, TakeAModifiableCursor) {
  TEXT text[] = "42!";
  TEXT *p = text;
  INT value = 0;
  ASSERT_EQ(Y_STOI(&p, &value), 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(p, text + 2);
}

} // namespace
