/// \file
/// Strings and characters: character classes and case folding over code page
/// 850, zero-terminated strings, counted byte buffers and wildcard matching.
/// No routine allocates, fails or keeps state between calls; a search that
/// finds nothing returns -1, a match test 1 or 0.
#pragma once

#include "ytypes.h"

#include <type_traits>

// ---- Character tables -------------------------------------------------
///@{
/// Class bits of every byte, and the folded (upper-case) form of every byte.
/// Y_TOFOLD is the library's one case-folding rule.
extern const UBYTE CTYPETAB[256];
extern const UBYTE FOLDTAB[256];
///@}

///@{
/// Class tests: 1 when the code is below 256 (unsigned, so a negative code is
/// in no class) and its class has any of the routine's bits, else 0.
INT Y_ISUPPER(INT c);
INT Y_ISLOWER(INT c);
INT Y_ISALPHA(INT c);
INT Y_ISDIGIT(INT c);
INT Y_ISALNUM(INT c);
INT Y_ISXDIGIT(INT c);
INT Y_ISSPACE(INT c);
INT Y_ISPUNCT(INT c);
INT Y_ISGRAPH(INT c);
INT Y_ISPRINT(INT c);
INT Y_ISCNTRL(INT c);
///@}

/// The folded code for codes below 256 (unsigned); any other value unchanged.
INT Y_TOFOLD(INT c);
/// Copies src folded, terminator included; returns the terminator in dst.
TEXT *Y_SCPYF(TEXT *dst, const TEXT *src);
/// Folds s in place.
void Y_SCONF(TEXT *s);
///@{
/// The first character that is not white space, or the terminator.
TEXT *Y_SKIPWH(TEXT *s);
const TEXT *Y_SKIPWH(const TEXT *s);
///@}
///@{
/// The first white-space character, or the terminator.
TEXT *Y_SKIPCH(TEXT *s);
const TEXT *Y_SKIPCH(const TEXT *s);
///@}

// ---- Buffers ------------------------------------------------------------
/// Compares the first min(la, lb) bytes folded: at the first difference the
/// folded byte of a minus that of b, else la - lb. A negative length compares
/// no bytes.
INT Y_BCMPI(const void *a, INT la, const void *b, INT lb);
/// Copies count bytes; the areas may overlap. Returns dst + count. The count
/// is an unsigned 16-bit byte count, so that any block of the data segment
/// can be moved.
TEXT *Y_BCPY(void *dst, const void *src, UINT count);
/// Stores the low byte of value into count bytes; returns dst + count.
TEXT *Y_BFIL(void *dst, UINT count, INT value);
/// Index of the first of the count bytes equal to value, or -1.
INT Y_BLOC(const void *buf, INT count, INT value);

// ---- Strings ------------------------------------------------------------
/// Appends src at the end of dst; returns the new terminator.
TEXT *Y_SCAT(TEXT *dst, const TEXT *src);
/// At the first position where the bytes differ or either string ends: byte
/// of a minus byte of b, unsigned bytes; 0 means equal.
INT Y_SCMP(const TEXT *a, const TEXT *b);
/// As Y_SCMP with both bytes folded.
INT Y_SCMPI(const TEXT *a, const TEXT *b);
/// Copies src, terminator included; returns the terminator in dst.
TEXT *Y_SCPY(TEXT *dst, const TEXT *src);
/// Copies the strings of a list ended by a null pointer one after another
/// into dst as one string; returns its terminator. An empty list leaves dst
/// untouched and returns dst.
TEXT *Y_SCPYMV(TEXT *dst, const TEXT *const *strings);
/// Y_SCPYM(dst, s1, s2, ..., nullptr): Y_SCPYMV over the strings given; the
/// list ends at the first null pointer.
template <class... S> TEXT *Y_SCPYM(TEXT *dst, S... strings) {
  static_assert((std::is_convertible_v<S, const TEXT *> && ...),
                "Y_SCPYM takes strings and a closing nullptr");
  const TEXT *const list[] = {static_cast<const TEXT *>(strings)..., nullptr};
  return Y_SCPYMV(dst, list);
}
/// Number of bytes before the terminator.
INT Y_SLEN(const TEXT *s);
/// Index of the first byte equal to value, or -1; the terminator is never
/// found.
INT Y_SLOC(const TEXT *s, INT value);
/// Index of the last byte equal to value, or -1; the terminator is never
/// found.
INT Y_SLOCR(const TEXT *s, INT value);

// ---- Wildcard matching --------------------------------------------------
///@{
/// 1 when the text matches the pattern, in which "*" stands for any run of
/// characters and "?" for exactly one; else 0. A negative length counts as 0.
/// The I forms fold both through Y_TOFOLD first.
INT Y_BMATCH(const TEXT *text, INT textLen, const TEXT *pattern,
             INT patternLen);
INT Y_BMATCHI(const TEXT *text, INT textLen, const TEXT *pattern,
              INT patternLen);
INT Y_SMATCH(const TEXT *text, const TEXT *pattern);
INT Y_SMATCHI(const TEXT *text, const TEXT *pattern);
///@}
