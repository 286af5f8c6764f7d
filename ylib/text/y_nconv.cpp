// Number conversions: binary numbers to digits in a radix and back.
#include "text/y_text.h"

#include "mem/y_mem.h"
#include "str/y_str.h"

#include <array>
#include <bit>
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
// Every decimal writer shares this one: the count comes from the value's bit
// length, then the digits go in from the last one, two per division.

constexpr ULONG POWERSOFTEN[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The bit length times log10(2) (as 1233 / 4096) is the digit count or one
// less; one comparison with a power of ten tells which. 0 has one digit.
unsigned DECIMALCOUNT(ULONG value) {
  ULONG v = value | 1u;
  unsigned guess = static_cast<unsigned>(std::bit_width(v)) * 1233u >> 12;
  return guess + (v >= POWERSOFTEN[guess] ? 1u : 0u);
}

// "00" to "99".
constexpr auto DIGITPAIRS = [] {
  std::array<std::array<TEXT, 2>, 100> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i)
    pairs[i] = {static_cast<TEXT>('0' + i / 10),
                static_cast<TEXT>('0' + i % 10)};
  return pairs;
}();

INT WRITEDECIMAL(TEXT *buffer, ULONG value) {
  unsigned count = DECIMALCOUNT(value);
  TEXT *p = buffer + count;
  while (value >= 100) {
    ULONG rest = value / 100;
    p -= 2;
    std::memcpy(p, DIGITPAIRS[value - rest * 100].data(), 2);
    value = rest;
  }
  if (value >= 10)
    std::memcpy(p - 2, DIGITPAIRS[value].data(), 2);
  else
    p[-1] = static_cast<TEXT>('0' + value);
  return static_cast<INT>(count);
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
