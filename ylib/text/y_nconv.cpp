// Number conversions: binary numbers to digits in a radix and back.
#include "text/y_text.h"

#include "mem/y_mem.h"
#include "str/y_str.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

bool RADIXOK(ULONG radix) { return radix >= 2 && radix <= 36; }

TEXT DIGITCHAR(ULONG value) {
  return static_cast<TEXT>(value < 10 ? '0' + value : 'A' + (value - 10));
}

// Most significant digit first: the digits are counted, then written from
// the last one.
template <class U> INT WRITEDIGITS(TEXT *buffer, U value, U radix) {
  INT count = 1;
  for (U rest = value; rest >= radix; rest = static_cast<U>(rest / radix))
    ++count;
  for (TEXT *p = buffer + count; p != buffer;
       value = static_cast<U>(value / radix))
    *--p = DIGITCHAR(value % radix);
  return count;
}

// ---- Decimal ----------------------------------------------------------------
// Every decimal writer shares this one. The digits go in from the first:
// the value is scaled to a fixed-point number with 32 bits of fraction whose
// integer part is its first digit or pair; each multiplication of the
// fraction by 100 then lifts the next pair into the integer part.

// "00" to "99".
constexpr auto DIGITPAIRS = [] {
  std::array<std::array<TEXT, 2>, 100> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i)
    pairs[i] = {static_cast<TEXT>('0' + i / 10),
                static_cast<TEXT>('0' + i % 10)};
  return pairs;
}();

constexpr std::uint64_t UNIT = std::uint64_t{1} << 32; // 1 in fixed point

constexpr std::uint64_t HUNDREDTO(unsigned pairs) {
  return pairs == 0 ? 1 : 100 * HUNDREDTO(pairs - 1);
}

// UNIT / 100^PAIRS rounded up: for a value v below 100^(PAIRS + 1), v times
// it is v / 100^PAIRS in fixed point, too large by v times the rounding.
// Every pair lifted out is right while that excess stays below the step of
// the pairs behind the point, UNIT / 100^PAIRS; EXACT checks it for them all.
template <unsigned PAIRS>
constexpr std::uint64_t SCALE = (UNIT + HUNDREDTO(PAIRS) - 1) /
                                HUNDREDTO(PAIRS);
template <unsigned PAIRS>
constexpr bool EXACT =
    100 * HUNDREDTO(PAIRS) * (SCALE<PAIRS> * HUNDREDTO(PAIRS) - UNIT) <= UNIT;

// The digits of `value`, below 100^(PAIRS + 1): a first digit, or a first
// pair when `wide`, then PAIRS pairs. Returns the count written. Inline, so
// that each caller's test for `wide` picks the code for the first digits.
template <unsigned PAIRS>
inline INT WRITEFRONT(TEXT *buffer, ULONG value, bool wide) {
  static_assert(EXACT<PAIRS>);
  std::uint64_t t = value * SCALE<PAIRS>;
  TEXT *p = buffer;
  if (wide) {
    std::memcpy(p, DIGITPAIRS[t >> 32].data(), 2);
    p += 2;
  } else {
    *p++ = static_cast<TEXT>('0' + (t >> 32));
  }
  for (unsigned i = 0; i < PAIRS; ++i, p += 2) {
    t = (t % UNIT) * 100;
    std::memcpy(p, DIGITPAIRS[t >> 32].data(), 2);
  }
  return static_cast<INT>(p - buffer);
}

// The digits of a value below 10^6.
INT WRITESHORT(TEXT *buffer, ULONG value) {
  if (value < 100)
    return WRITEFRONT<0>(buffer, value, value >= 10);
  if (value < 10000)
    return WRITEFRONT<1>(buffer, value, value >= 1000);
  return WRITEFRONT<2>(buffer, value, value >= 100000);
}

INT WRITEDECIMAL(TEXT *buffer, ULONG value) {
  if (value < 1000000)
    return WRITESHORT(buffer, value);
  // Seven digits or more: the last four behind the others.
  ULONG high = value / 10000;
  INT n = WRITESHORT(buffer, high);
  return n + WRITEFRONT<1>(buffer + n, value - high * 10000, true);
}

// A "-" before the magnitude, taken unsigned so that the most negative value
// keeps its digits.
INT WRITESIGNED(TEXT *buffer, LONG value) {
  if (value >= 0)
    return WRITEDECIMAL(buffer, static_cast<ULONG>(value));
  *buffer = '-';
  ULONG magnitude = 0u - static_cast<ULONG>(value);
  return static_cast<INT>(1 + WRITEDECIMAL(buffer + 1, magnitude));
}

// A letter's value is its folded form minus 55, so that "A" and "a" are 10;
// anything else has a value above every radix.
constexpr INT NOTADIGIT = 0x7FFF;
INT DIGITVALUE(INT c) {
  if (Y_ISDIGIT(c))
    return static_cast<INT>(c - '0');
  if (Y_ISALPHA(c))
    return static_cast<INT>(Y_TOFOLD(c) - 55);
  return NOTADIGIT;
}
INT HEXDIGITVALUE(INT c) { return Y_ISXDIGIT(c) ? DIGITVALUE(c) : NOTADIGIT; }

// Reads digits of the radix up to the first character whose value is not
// below it. Accepts exactly 0 to the largest U; stores the value and moves
// the cursor only on success.
template <class U>
INT READDIGITS(const TEXT **cursor, U *result, INT radix, INT (*value)(INT c)) {
  if (radix < 2)
    return Y_EGENERAL;
  constexpr U MAX = std::numeric_limits<U>::max();
  const U r = static_cast<U>(radix);
  const U limit = MAX / r;
  const TEXT *p = *cursor;
  U accumulator = 0;
  for (INT v; (v = value(static_cast<UBYTE>(*p))) < radix; ++p) {
    if (accumulator > limit)
      return Y_EOVERFLOW;
    accumulator = static_cast<U>(accumulator * r);
    if (accumulator > MAX - static_cast<U>(v))
      return Y_EOVERFLOW;
    accumulator = static_cast<U>(accumulator + static_cast<U>(v));
  }
  if (p == *cursor)
    return Y_EGENERAL;
  *result = accumulator;
  *cursor = p;
  return 0;
}

} // namespace

// A radix outside 2 to 36 writes nothing.
INT Y_GTOB(TEXT *buffer, UINT value, UINT radix) {
  if (radix == 10)
    return WRITEDECIMAL(buffer, value);
  return RADIXOK(radix) ? WRITEDIGITS<UINT>(buffer, value, radix) : 0;
}

INT Y_GLTOB(TEXT *buffer, ULONG value, INT radix) {
  if (radix == 10)
    return WRITEDECIMAL(buffer, value);
  return RADIXOK(static_cast<ULONG>(radix))
             ? WRITEDIGITS<ULONG>(buffer, value, static_cast<ULONG>(radix))
             : 0;
}

INT Y_ITOB(TEXT *buffer, INT value) { return WRITESIGNED(buffer, value); }

INT Y_LTOB(TEXT *buffer, LONG value) { return WRITESIGNED(buffer, value); }

INT Y_STOG(const TEXT **cursor, UINT *result, INT radix) {
  return READDIGITS<UINT>(cursor, result, radix, DIGITVALUE);
}

// Only hexadecimal digit characters belong to the number. Zeros followed by
// a digit outside the radix ("08" in radix 8) read as 0 with the cursor on
// that digit.
INT Y_STOGL(const TEXT **cursor, ULONG *result, INT radix) {
  if (!Y_ISXDIGIT(static_cast<UBYTE>(**cursor))) {
    *result = 0;
    return Y_EGENERAL;
  }
  return READDIGITS<ULONG>(cursor, result, radix, HEXDIGITVALUE);
}

// After a sign-range overflow the result holds the unsigned value read.
INT Y_STOI(const TEXT **cursor, INT *result) {
  const TEXT *p = *cursor;
  bool negative = *p == '-';
  if (negative || *p == '+')
    ++p;
  UINT magnitude = 0;
  INT status = Y_STOG(&p, &magnitude, 10);
  if (status != 0)
    return status;
  *result = static_cast<INT>(magnitude);
  if (magnitude > (negative ? 32768u : 32767u))
    return Y_EOVERFLOW;
  if (negative)
    *result = static_cast<INT>(0u - magnitude);
  *cursor = p;
  return 0;
}
