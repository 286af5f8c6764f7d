/// \file
/// The widths of the 16-bit design and the word model that carries it on a
/// 64-bit host, shared by the library and the stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(static_cast<char>(0xFF) > 0,
              "TEXT is plain char and must be compiled with -funsigned-char");

typedef char TEXT;           ///< 8-bit unsigned character
typedef std::uint8_t UBYTE;  ///< 8-bit unsigned
typedef std::int8_t BYTE;    ///< 8-bit signed
typedef std::int16_t WORD;   ///< 16-bit signed
typedef std::int16_t INT;    ///< 16-bit signed
typedef std::uint16_t UWORD; ///< 16-bit unsigned
typedef std::uint16_t UINT;  ///< 16-bit unsigned
typedef std::int32_t LONG;   ///< 32-bit signed
typedef std::uint32_t ULONG; ///< 32-bit unsigned
typedef float FLOAT;         ///< 32-bit floating point
typedef double DOUBLE;       ///< 64-bit floating point
typedef INT HANDLE; ///< offset of a root record in the data segment; 0 = none

/// An argument word: one entry of a formatter argument list, a request
/// argument, a register of the gateway's register block. Wide enough for a
/// host pointer; a word that carries a number carries its 16-bit value.
typedef std::uintptr_t Y_ARG;

/// The argument word that carries pointer `p`.
template <class T> inline Y_ARG Y_PTRARG(T *p) {
  return reinterpret_cast<Y_ARG>(p);
}
/// The pointer that argument word `w` carries.
template <class T> inline T *Y_ARGPTR(Y_ARG w) {
  return reinterpret_cast<T *>(w);
}

/// A 32-bit value for a variadic text routine: two argument words, the less
/// significant first. On the host a plain int is 32 bits while the design's
/// INT is 16, so the front ends refuse int and take 32-bit values only
/// through this wrapper.
struct Y_LONGARG {
  ULONG VALUE; ///< the value's 32 bits
};
/// A signed 32-bit argument of a variadic text routine (%D).
inline Y_LONGARG Y_L(LONG v) { return {static_cast<ULONG>(v)}; }
/// An unsigned 32-bit argument of a variadic text routine (%U, %X, ...).
inline Y_LONGARG Y_UL(ULONG v) { return {v}; }

namespace ywords {

template <class T> struct Kind {
  static constexpr int WORDS = 0; ///< not an argument type
};
#define YWORDS_ONE(T)                                                          \
  template <> struct Kind<T> { static constexpr int WORDS = 1; };
YWORDS_ONE(char)
YWORDS_ONE(signed char)
YWORDS_ONE(unsigned char)
YWORDS_ONE(short)
YWORDS_ONE(unsigned short)
#undef YWORDS_ONE
template <> struct Kind<Y_LONGARG> { static constexpr int WORDS = 2; };
template <class T> struct Kind<T *> { static constexpr int WORDS = 1; };
template <> struct Kind<std::nullptr_t> { static constexpr int WORDS = 1; };

template <class T> constexpr int words() {
  using U = std::remove_cv_t<std::remove_reference_t<T>>;
  constexpr int n = Kind<std::decay_t<U>>::WORDS;
  static_assert(n != 0, "a variadic text routine takes INT, UINT, TEXT, "
                        "pointers, or 32-bit values wrapped in Y_L()/Y_UL(); "
                        "cast plain int arguments to INT or UINT");
  return n;
}

template <class T> inline Y_ARG *put(Y_ARG *w, T v) {
  if constexpr (std::is_pointer_v<std::decay_t<T>> ||
                std::is_null_pointer_v<T>) {
    *w = reinterpret_cast<Y_ARG>(v);
  } else {
    *w = static_cast<UWORD>(v);
  }
  return w + 1;
}
inline Y_ARG *put(Y_ARG *w, Y_LONGARG v) {
  w[0] = v.VALUE & 0xFFFFu;
  w[1] = v.VALUE >> 16;
  return w + 2;
}

/// The argument words of a call, built from the static types of its
/// arguments; one spare word so that an empty list is still an array.
template <class... A> struct List {
  Y_ARG WORD_[(0 + ... + words<A>()) + 1] = {};
  explicit List(A... args) {
    [[maybe_unused]] Y_ARG *w = WORD_; ///< unused for an empty list
    ((w = put(w, args)), ...);
  }
  const Y_ARG *words() const { return WORD_; }
};

} // namespace ywords
