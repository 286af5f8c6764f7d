/// \file
/// Formats checked when the program is compiled: a typed formatting call
/// (Y_ATOS, Y_FORMAT, Y_PRINTF, Y_PRINT) given a literal format reads its
/// directives as the formatter will and holds each one against the argument
/// in its place. A directive that does not fit its argument, a directive left
/// without one, arguments that no directive takes and a format that ends
/// inside a directive are compile errors that name the directive and the
/// argument's place. A format that is known only when the program runs is
/// given as Y_RUNTIME(format) and goes to the formatter unchecked.
#pragma once

#include "ytypes.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace yformat {

/// What a directive takes from the argument list.
enum class TAKES : unsigned char {
  NOTHING, ///< no word ("%", "f", "F" and the letters that the formatter
           /// does not know)
  WORD,    ///< a 16-bit value or a character: one word
  LONG,    ///< a 32-bit value given by Y_L or Y_UL: two words
  STRING,  ///< a string pointer: one word
};

/// The argument words each kind takes.
constexpr int WORDSOF(TAKES t) {
  return t == TAKES::NOTHING ? 0 : t == TAKES::LONG ? 2 : 1;
}

struct LETTERS {
  const TEXT *LETTER;
  TAKES WHAT;
};
/// The directive letters that take an argument, by what they take.
constexpr LETTERS TAKING[] = {
    {"ducxobwm", TAKES::WORD},
    {"DUCXOBWM", TAKES::LONG},
    {"sS", TAKES::STRING},
};

constexpr TAKES TAKESOF(TEXT letter) {
  for (const LETTERS &l : TAKING)
    for (const TEXT *c = l.LETTER; *c != 0; ++c)
      if (*c == letter)
        return l.WHAT;
  return TAKES::NOTHING;
}

/// What an argument of type T is to a directive; OTHER fits none.
enum class KIND : unsigned char { OTHER, WORD, LONG, STRING };

template <class T> constexpr KIND KINDOF() {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, Y_LONGARG>)
    return KIND::LONG;
  else if constexpr (std::is_null_pointer_v<U>)
    return KIND::STRING; ///< placed as the empty string
  else if constexpr (std::is_pointer_v<U>)
    return std::is_integral_v<std::remove_pointer_t<U>> &&
                   sizeof(std::remove_pointer_t<U>) == 1
               ? KIND::STRING
               : KIND::OTHER;
  else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, bool> &&
                     sizeof(U) <= 2)
    return KIND::WORD;
  else
    return KIND::OTHER;
}

constexpr bool FITS(TAKES takes, KIND kind) {
  return static_cast<int>(takes) == static_cast<int>(kind);
}

/// The errors. Each is a routine that is declared only: a check that reaches
/// one is no constant expression, and the compiler names the routine, the
/// directive (its letter, "*" for a fill or width given by "*", as folded
/// after a prefix) and the argument's place (1 for the first argument behind
/// the format).
template <TEXT DIRECTIVE, int ARGUMENT>
void DIRECTIVE_DOES_NOT_FIT_ITS_ARGUMENT();
template <TEXT DIRECTIVE, int ARGUMENT> void DIRECTIVE_HAS_NO_ARGUMENT();
template <int ARGUMENT> void NO_DIRECTIVE_TAKES_THIS_ARGUMENT();
void FORMAT_ENDS_INSIDE_A_DIRECTIVE();
/// The formatter folds the letter behind a prefix by the library's folding
/// table, which takes accented letters to plain ones ("%l\x81" is "%U"): such
/// a directive is refused rather than read by a second copy of that table.
void PREFIX_BEFORE_A_LETTER_OUTSIDE_ASCII();

/// Every character that can name a directive in an error.
constexpr TEXT NAMED[] = "ducxobwmDUCXOBWMsS*";

template <TEXT DIRECTIVE, std::size_t... I>
constexpr void REFUSEAT(bool missing, std::size_t argument,
                        std::index_sequence<I...>) {
  auto refuse = [&]<std::size_t A> {
    if (argument != A)
      return;
    if (missing)
      DIRECTIVE_HAS_NO_ARGUMENT<DIRECTIVE, static_cast<int>(A)>();
    else
      DIRECTIVE_DOES_NOT_FIT_ITS_ARGUMENT<DIRECTIVE, static_cast<int>(A)>();
  };
  (refuse.template operator()<I + 1>(), ...);
}

template <std::size_t COUNT, std::size_t... L>
constexpr void REFUSE(TEXT directive, bool missing, std::size_t argument,
                      std::index_sequence<L...>) {
  ((directive == NAMED[L]
        ? REFUSEAT<NAMED[L]>(missing, argument,
                             std::make_index_sequence<COUNT + 1>())
        : void()),
   ...);
}

template <std::size_t... I>
constexpr void REFUSEEXTRA(std::size_t argument, std::index_sequence<I...>) {
  ((argument == I + 1 ? NO_DIRECTIVE_TAKES_THIS_ARGUMENT<I + 1>() : void()),
   ...);
}

/// The format's characters, up to its terminator or the end of its array,
/// and the kinds of the arguments still to be taken.
template <std::size_t COUNT> struct READER {
  const TEXT *FORMAT;
  std::size_t SIZE;
  std::size_t AT = 0;
  std::array<KIND, COUNT + 1> KINDS; ///< one spare, for an empty list
  std::size_t ARG = 0;

  constexpr TEXT PEEK() const { return AT < SIZE ? FORMAT[AT] : TEXT{0}; }
  constexpr TEXT NEXT() { return AT < SIZE ? FORMAT[AT++] : TEXT{0}; }

  /// The argument in its place must be what the directive takes.
  constexpr void TAKE(TEXT directive, TAKES takes) {
    if (takes == TAKES::NOTHING)
      return;
    if (ARG == COUNT)
      REFUSE<COUNT>(directive, true, ARG + 1,
                    std::make_index_sequence<sizeof NAMED - 1>());
    else if (!FITS(takes, KINDS[ARG]))
      REFUSE<COUNT>(directive, false, ARG + 1,
                    std::make_index_sequence<sizeof NAMED - 1>());
    ++ARG;
  }

  /// A width as the formatter reads it: one that does not fit an INT is not
  /// read, and the directive's letter is then its first digit.
  constexpr void WIDTH() {
    std::size_t start = AT;
    long width = 0;
    while (PEEK() >= '0' && PEEK() <= '9' && width <= 0x7FFF)
      width = width * 10 + (NEXT() - '0');
    if (width > 0x7FFF)
      AT = start;
  }

  /// One directive, behind its "%": flag and fill, width, "*", prefix,
  /// letter.
  constexpr void DIRECTIVE() {
    TEXT c = PEEK();
    if (c == '-' || c == '+' || c == '=') {
      ++AT;
      TEXT fill = NEXT();
      if (fill == 0)
        FORMAT_ENDS_INSIDE_A_DIRECTIVE();
      if (fill == '*')
        TAKE('*', TAKES::WORD);
    }
    WIDTH();
    if (PEEK() == '*') {
      ++AT;
      TAKE('*', TAKES::WORD);
    }
    TEXT letter = NEXT();
    if (letter == 'l' || letter == 'L') {
      letter = NEXT();
      if (letter >= 0x80)
        PREFIX_BEFORE_A_LETTER_OUTSIDE_ASCII();
      if (letter >= 'a' && letter <= 'z')
        letter = static_cast<TEXT>(letter - 'a' + 'A');
    }
    if (letter == 0)
      FORMAT_ENDS_INSIDE_A_DIRECTIVE();
    TAKE(letter, TAKESOF(letter));
  }

  constexpr void READ() {
    while (TEXT c = NEXT())
      if (c == '%')
        DIRECTIVE();
    if (ARG != COUNT)
      REFUSEEXTRA(ARG + 1, std::make_index_sequence<COUNT>());
  }
};

} // namespace yformat

/// A format given as a literal (or a constexpr array), checked against the
/// arguments of the call when it is compiled; the typed formatting calls
/// take their format as this. A format known only at run time comes in
/// through Y_RUNTIME.
template <class... A> struct Y_CHECKEDFORMAT {
  const TEXT *STRING; ///< the format

  /// Checks a literal format against the argument types A when compiling.
  template <std::size_t N>
  consteval Y_CHECKEDFORMAT(const TEXT (&format)[N]) : STRING(format) {
    yformat::READER<sizeof...(A)> reader{
        format, N, 0, {yformat::KINDOF<A>()..., yformat::KIND::OTHER}};
    reader.READ();
  }
  /// A format made at run time (see Y_RUNTIME).
  struct RUNTIME {
    const TEXT *STRING; ///< the format
  };
  /// Takes a format made at run time, unchecked.
  Y_CHECKEDFORMAT(RUNTIME format) : STRING(format.STRING) {}
};

/// The format of a typed call with arguments A; A is deduced from the
/// arguments alone.
template <class... A> using Y_FMT = Y_CHECKEDFORMAT<std::type_identity_t<A>...>;

/// A format that is not checked when compiling, for any arguments: the
/// formatter reads it as it stands when the program runs.
struct Y_RUNTIMEFORMAT {
  const TEXT *STRING; ///< the format
  /// The format for a call with any arguments.
  template <class... A> operator Y_CHECKEDFORMAT<A...>() const {
    return typename Y_CHECKEDFORMAT<A...>::RUNTIME{STRING};
  }
};
/// Passes a format made at run time to a typed formatting call, unchecked.
inline Y_RUNTIMEFORMAT Y_RUNTIME(const TEXT *format) { return {format}; }
