/// \file
/// Command line and environment: the command tail, the flag parser and the
/// library's own copy of the process environment.
#pragma once

#include "ytypes.h"

#include <type_traits>

// ---- Command line ---------------------------------------------------------

/// Copies the command tail from the program prefix into `buffer` (at least
/// 128 bytes) and ends it with a zero byte; a leading blank is kept.
void Y_GETCOM(TEXT *buffer);

/// The argument collection of the flag parser. The caller sets ARGM and
/// ARGP (an array of ARGM slots); the parser sets ARGC and fills the slots
/// with pointers into the command text it was given.
struct Y_GETFLG {
  UINT ARGC;   ///< the words stored
  UINT ARGM;   ///< the slots of ARGP: the most words that may be stored
  TEXT **ARGP; ///< the slots, each set to a word
};

/// Kinds of the objects that the flag parser's destinations point at.
enum : UBYTE {
  Y_FLGWORD = 1, ///< INT or UINT: flags of type "!" and "#"
  Y_FLGLONG,     ///< LONG or ULONG: flags of type "$"
  Y_FLGRECORD,   ///< struct Y_GETFLG: flags of type "*" and the plain words
};
/// One destination of the flag parser and the kind of object it points at,
/// so that a specification that does not fit its destinations is refused
/// instead of writing through a pointer of the wrong size.
struct Y_FLGDEST {
  void *PTR;  ///< the object
  UBYTE KIND; ///< its kind: Y_FLGWORD, Y_FLGLONG or Y_FLGRECORD
};

/// The parser behind Y_GETFLG: `dests` holds one destination per entry of
/// `spec`, then the record for the plain words; `count` is their number.
INT Y_GETFLGV(TEXT *text, const TEXT *spec, const Y_FLGDEST *dests, UINT count);

namespace yflags {
template <class T> inline constexpr UBYTE KIND = 0;
template <> inline constexpr UBYTE KIND<INT> = Y_FLGWORD;
template <> inline constexpr UBYTE KIND<UINT> = Y_FLGWORD;
template <> inline constexpr UBYTE KIND<LONG> = Y_FLGLONG;
template <> inline constexpr UBYTE KIND<ULONG> = Y_FLGLONG;
template <> inline constexpr UBYTE KIND<struct Y_GETFLG> = Y_FLGRECORD;
} // namespace yflags

/// Splits `text` (at most 255 characters) into flags and plain words by
/// `spec` ("q!,k#,w$,f*": a letter and a type per entry), storing each
/// flag's value through its destination and collecting the plain words in
/// the last destination, a struct Y_GETFLG. The collected words are copied
/// into `text` itself, which is overwritten (a longer text is refused with
/// -2 and left as it is). Returns 0, -1 for a bad specification (or one that
/// does not fit the destinations), -2 for a bad command text, -6 for too many
/// words or a number too large.
template <class... D> INT Y_GETFLG(TEXT *text, const TEXT *spec, D *...dests) {
  static_assert(sizeof...(D) >= 1, "the last destination is the record for "
                                   "the plain words");
  static_assert(((yflags::KIND<D> != 0) && ...),
                "a flag destination is an INT, UINT, LONG or ULONG, or a "
                "struct Y_GETFLG");
  static_assert(
      std::is_same_v<typename decltype((std::type_identity<D>{}, ...))::type,
                     struct Y_GETFLG>,
      "the last destination is a struct Y_GETFLG");
  const Y_FLGDEST list[] = {{dests, yflags::KIND<D>}...};
  return Y_GETFLGV(text, spec, list, sizeof...(D));
}

// ---- Environment ----------------------------------------------------------
// A private copy of at most 2048 bytes, filled once at start. Names are
// matched case-insensitively as wildcard patterns. Output buffers are not
// bounded; the caller provides room for the longest name or value (the
// whole area is 2048 bytes). A cursor is 0 for the first search and then
// left by each call where the next search starts; it is valid only while
// the area is not changed.

/// Copies the operating system's environment block; entries that do not fit
/// the area are left out.
void Y_INITENV();

/// Copies the value of the first entry matching `name` into `value`, as it
/// is stored, with a zero byte. 0, or -33 when no entry matches.
INT Y_GETENV(const TEXT *name, TEXT *value);
/// Decodes the value of the first entry matching the `length` bytes of
/// `name` into `value`, without a zero byte. Its length, or -33.
INT Y_GETENVIRON(const TEXT *name, INT length, TEXT *value);

/// Replaces the first entry matching `name` by name=value at the end of the
/// list. 0; -2 for a name holding "=" or a zero byte, or a negative length;
/// -10 when the entry does not fit, leaving the area unchanged.
INT Y_SETENV(const TEXT *name, const TEXT *value);
/// Y_SETENV with the name and the value given by their lengths; the value
/// may hold any byte, zero included (stored escaped).
INT Y_SETENVIRON(const TEXT *name, INT nameLength, const TEXT *value,
                 INT valueLength);

/// Removes the first entry matching the pattern. 0, or -36 when none does.
INT Y_DELENV(const TEXT *name);
/// Y_DELENV with the pattern given by its length.
INT Y_DELENVIRON(const TEXT *name, INT length);

/// From the cursor on, finds the next entry matching `pattern` and copies
/// its name and its stored value, each with a zero byte. 0, or -36 when no
/// further entry matches (the cursor is then unchanged).
INT Y_FNDENV(const TEXT *pattern, TEXT *name, TEXT *value, UINT *cursor);
/// As Y_FNDENV, writing a length byte, the name, a length byte and the
/// decoded value into `out`. -43 when the name or the decoded value is longer
/// than 255 bytes: nothing is written and the cursor moves past the entry.
INT Y_FINDENVIRON(const TEXT *pattern, INT length, TEXT *out, UINT *cursor);
