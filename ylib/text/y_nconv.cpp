// Number conversions: binary numbers to digits in a radix and back.
#include "text/y_text.h"

#include "mem/y_mem.h"
#include "str/y_str.h"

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
  return RADIXOK(radix) ? WRITEDIGITS<UINT>(buffer, value, radix) : 0;
}

INT Y_GLTOB(TEXT *buffer, ULONG value, INT radix) {
  return RADIXOK(static_cast<ULONG>(radix))
             ? WRITEDIGITS<ULONG>(buffer, value, static_cast<ULONG>(radix))
             : 0;
}

// The magnitude is taken unsigned, so that -32768 gives 32768.
INT Y_ITOB(TEXT *buffer, INT value) {
  if (value >= 0)
    return Y_GTOB(buffer, static_cast<UINT>(value), 10);
  *buffer = '-';
  UINT magnitude = static_cast<UINT>(0u - static_cast<UINT>(value));
  return static_cast<INT>(1 + Y_GTOB(buffer + 1, magnitude, 10));
}

INT Y_LTOB(TEXT *buffer, LONG value) {
  if (value >= 0)
    return Y_GLTOB(buffer, static_cast<ULONG>(value), 10);
  *buffer = '-';
  ULONG magnitude = 0u - static_cast<ULONG>(value);
  return static_cast<INT>(1 + Y_GLTOB(buffer + 1, magnitude, 10));
}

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
