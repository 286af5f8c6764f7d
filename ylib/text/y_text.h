/// \file
/// Text formatting and conversion: number conversions in any radix and the
/// formatter with its own directive language.
#pragma once

#include "text/y_fmtcheck.h"
#include "ytypes.h"

#include <cstddef>

// ---- Number conversions -------------------------------------------------
///@{
/// The writers put bare digits (upper-case letters above 9, no leading
/// zeros) into the caller's buffer without a terminator and return the count.
/// The radix is 2 to 36. Longest outputs: Y_GTOB 16, Y_GLTOB 32, Y_ITOB 6,
/// Y_LTOB 11 characters.
INT Y_GTOB(TEXT *buffer, UINT value, UINT radix);
INT Y_GLTOB(TEXT *buffer, ULONG value, INT radix);
INT Y_ITOB(TEXT *buffer, INT value);
INT Y_LTOB(TEXT *buffer, LONG value);
///@}

///@{
/// The readers take the address of the caller's text pointer and move it
/// behind the number only on success. Results: 0, -1 "General failure" (no
/// digit), -6 "Overflow". No reader skips blanks.
INT Y_STOG(const TEXT **cursor, UINT *result, INT radix);
INT Y_STOGL(const TEXT **cursor, ULONG *result, INT radix);
INT Y_STOI(const TEXT **cursor, INT *result);
///@}

///@{
/// The same on a cursor over modifiable text.
inline INT Y_STOG(TEXT **cursor, UINT *result, INT radix) {
  return Y_STOG(const_cast<const TEXT **>(cursor), result, radix);
}
inline INT Y_STOGL(TEXT **cursor, ULONG *result, INT radix) {
  return Y_STOGL(const_cast<const TEXT **>(cursor), result, radix);
}
inline INT Y_STOI(TEXT **cursor, INT *result) {
  return Y_STOI(const_cast<const TEXT **>(cursor), result);
}
///@}

// ---- Formatter ----------------------------------------------------------
/// Field alignment codes of Y_JTOB.
enum : INT { Y_LEFT = 0, Y_RIGHT = 1, Y_CENTRE = 2 };

/// Places `length` characters of `text` in a field of `width` bytes (-1: as
/// wide as the text; any other negative width counts as -1), cut to the width
/// and padded with the low byte of `fill`; returns the position behind the
/// field. A negative length places no text.
TEXT *Y_JTOB(TEXT *out, INT width, const TEXT *text, INT length, INT align,
             INT fill);

/// Y_JTOB into `room` bytes at most: the first `room` bytes of the field are
/// written and the position behind them returned.
TEXT *Y_JTOBN(TEXT *out, std::size_t room, INT width, const TEXT *text,
              INT length, INT align, INT fill);

/// Formats `format` with the argument words at `args` into `out` and returns
/// the count of bytes written; writes no terminator and checks no bound: the
/// caller provides room for the whole text.
INT Y_ATOB(TEXT *out, const TEXT *format, const Y_ARG *args);

/// The engine behind every formatting routine: writes at most `limit` bytes
/// (the text is cut there) and reads at most `count` argument words, a
/// missing word reading as 0 (a missing string as the empty one). Returns the
/// count of bytes written.
std::size_t Y_ATOBN(TEXT *out, std::size_t limit, const TEXT *format,
                    const Y_ARG *args, std::size_t count);

///@{
/// Workers of the variadic front ends below.
INT Y_VATOS(TEXT *out, const TEXT *format, const Y_ARG *args,
            std::size_t count);
INT Y_VPRINTF(const TEXT *format, const Y_ARG *args, std::size_t count);
///@}

/// The number of argument words that the arguments of a call make.
template <class... A>
constexpr std::size_t Y_NWORDS = (std::size_t{0} + ... + ywords::words<A>());

/// As Y_ATOB with the arguments given in the call, then a terminator; the
/// count does not include the terminator.
template <class... A> INT Y_ATOS(TEXT *out, Y_FMT<A...> format, A... args) {
  ywords::List<A...> words(args...);
  return Y_VATOS(out, format.STRING, words.words(), Y_NWORDS<A...>);
}

/// As Y_ATOB with the arguments given in the call, into the array `out`,
/// whose size bounds the text (a longer one is cut there); no terminator.
/// Returns the count of bytes written.
template <std::size_t N, class... A>
INT Y_FORMAT(TEXT (&out)[N], Y_FMT<A...> format, A... args) {
  static_assert(N <= 0x7FFF, "the count of a formatted text is an INT");
  ywords::List<A...> words(args...);
  return static_cast<INT>(
      Y_ATOBN(out, N, format.STRING, words.words(), Y_NWORDS<A...>));
}

/// Formats one line of at most 255 characters (a longer text is cut) and
/// writes it with its end of line to standard output; 0 or the negative
/// error code of the write.
template <class... A> INT Y_PRINTF(Y_FMT<A...> format, A... args) {
  ywords::List<A...> words(args...);
  return Y_VPRINTF(format.STRING, words.words(), Y_NWORDS<A...>);
}
