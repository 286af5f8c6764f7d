// The flag parser: one pass over a private copy of the command text per
// entry of the specification, then a final pass for the plain words. Each
// pass removes what it takes, so the final pass sees only what no entry
// claimed.
#include "env/y_env.h"

#include "mem/y_mem.h"
#include "str/y_str.h"
#include "text/y_text.h"

namespace {

constexpr UINT WORKSIZE = 256; // 255 characters and the zero byte
constexpr TEXT NOLETTER = 0;   // the letter of the final pass
constexpr TEXT WORDLIST = '*'; // the type of the final pass

struct PARSE {
  TEXT WORK[WORKSIZE];
  TEXT *OUT; // next free place of the output area, in the caller's text
};

// Takes the value that starts at `value` into the destination and leaves
// `*end` behind it; 0 or a negative code.
typedef INT (*TAKER)(PARSE &parse, void *dest, TEXT *value, TEXT **end);

struct FLAGTYPE {
  TEXT TYPE;
  UBYTE KIND;
  void (*CLEAR)(void *dest);
  TAKER TAKE;
};

void CLEARWORD(void *dest) { *static_cast<UINT *>(dest) = 0; }
void CLEARLONG(void *dest) { *static_cast<ULONG *>(dest) = 0; }
void CLEARRECORD(void *dest) { static_cast<struct Y_GETFLG *>(dest)->ARGC = 0; }

INT TAKESWITCH(PARSE &, void *dest, TEXT *value, TEXT **end) {
  *static_cast<UINT *>(dest) = 1;
  if (*value && !Y_ISSPACE(*value))
    return Y_EARGS;
  *end = value;
  return 0;
}

// An optional "-", a radix prefix ("0" octal, "0x" hexadecimal, else
// decimal) and digits that must fill the rest of the word. No digits at all
// read as 0.
template <class U>
INT TAKENUMBER(void *dest, TEXT *value, TEXT **end,
               INT (*convert)(const TEXT **, U *, INT)) {
  const TEXT *p = value;
  bool negative = *p == '-';
  if (negative)
    ++p;
  INT radix = 10;
  if (*p == '0') {
    ++p;
    radix = 8;
    if (Y_TOFOLD(*p) == 'X') {
      ++p;
      radix = 16;
    }
  }
  U number = 0;
  INT status = convert(&p, &number, radix);
  if (status == Y_EOVERFLOW)
    return Y_EOVERFLOW;
  if (status < 0)
    number = 0;
  *end = Y_SKIPCH(value);
  if (p != *end)
    return Y_EARGS;
  *static_cast<U *>(dest) = negative ? static_cast<U>(0u - number) : number;
  return 0;
}

INT TAKEWORD(PARSE &, void *dest, TEXT *value, TEXT **end) {
  return TAKENUMBER<UINT>(dest, value, end, Y_STOG);
}
INT TAKELONG(PARSE &, void *dest, TEXT *value, TEXT **end) {
  return TAKENUMBER<ULONG>(dest, value, end, Y_STOGL);
}

INT TAKETEXT(PARSE &parse, void *dest, TEXT *value, TEXT **end) {
  auto *record = static_cast<struct Y_GETFLG *>(dest);
  if (record->ARGC >= record->ARGM)
    return Y_EOVERFLOW;
  *end = Y_SKIPCH(value);
  record->ARGP[record->ARGC++] = parse.OUT;
  parse.OUT = Y_BCPY(parse.OUT, value, static_cast<UINT>(*end - value));
  *parse.OUT++ = 0;
  return 0;
}

const FLAGTYPE TYPES[] = {
    {'!', Y_FLGWORD, CLEARWORD, TAKESWITCH},
    {'#', Y_FLGWORD, CLEARWORD, TAKEWORD},
    {'$', Y_FLGLONG, CLEARLONG, TAKELONG},
    {'*', Y_FLGRECORD, CLEARRECORD, TAKETEXT},
};

const FLAGTYPE *FINDTYPE(TEXT type) {
  for (const FLAGTYPE &t : TYPES)
    if (t.TYPE == type)
      return &t;
  return nullptr;
}

// Where the value of the word at `word` starts when this pass takes the
// word, or null when the pass leaves it; Y_EARGS in `*status` for a flag that
// no entry claimed (seen only by the final pass).
TEXT *VALUEOF(TEXT *word, TEXT letter, INT *status) {
  if (*word == '-') {
    if (letter == NOLETTER) {
      *status = Y_EARGS;
      return nullptr;
    }
    return word[1] == letter ? word + 2 : nullptr;
  }
  return letter == NOLETTER ? word : nullptr;
}

INT RUNPASS(PARSE &parse, TEXT letter, const FLAGTYPE &type, void *dest) {
  type.CLEAR(dest);
  TEXT *word = parse.WORK;
  for (;;) {
    word = Y_SKIPWH(word);
    if (!*word)
      return 0;
    INT status = 0;
    TEXT *value = VALUEOF(word, letter, &status);
    if (status < 0)
      return status;
    if (!value) {
      word = Y_SKIPCH(word);
      continue;
    }
    TEXT *end;
    status = type.TAKE(parse, dest, value, &end);
    if (status < 0)
      return status;
    Y_BCPY(word, end, static_cast<UINT>(Y_SLEN(end) + 1));
  }
}

// False when the text does not fit the private copy.
bool COPYTEXT(TEXT *work, const TEXT *text) {
  for (UINT i = 0; i < WORKSIZE; ++i)
    if ((work[i] = text[i]) == 0)
      return true;
  return false;
}

bool FITS(const Y_FLGDEST &dest, UBYTE kind) {
  return dest.PTR && dest.KIND == kind;
}

} // namespace

INT Y_GETFLGV(TEXT *text, const TEXT *spec, const Y_FLGDEST *dests,
              UINT count) {
  PARSE parse;
  if (!COPYTEXT(parse.WORK, text))
    return Y_EARGS;
  parse.OUT = text;
  UINT next = 0; // the destination of the next entry
  while (*spec) {
    if (!Y_ISALPHA(spec[0]))
      return Y_EGENERAL;
    const FLAGTYPE *type = FINDTYPE(spec[1]);
    if (!type || next + 1 >= count || !FITS(dests[next], type->KIND))
      return Y_EGENERAL;
    INT status = RUNPASS(parse, spec[0], *type, dests[next++].PTR);
    if (status < 0)
      return status;
    spec += 2;
    if (*spec == ',')
      ++spec;
    else if (*spec)
      return Y_EGENERAL;
  }
  if (next + 1 != count || !FITS(dests[next], Y_FLGRECORD))
    return Y_EGENERAL;
  return RUNPASS(parse, NOLETTER, *FINDTYPE(WORDLIST), dests[next].PTR);
}
