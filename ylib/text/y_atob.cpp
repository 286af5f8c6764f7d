// The formatter: a format string and a list of argument words become text.
//
// Directive: "%" [flag fill] [width] ["*"] ["l" | "L"] letter. A flag ("-"
// left, "+" right, "=" centred) is always followed by its fill character
// ("*": the fill is the next argument word); a width starting with "0" and no
// fill given makes the fill "0"; "*" takes the width from the next argument
// word; the prefix folds the letter to upper case, and upper-case letters
// take 32-bit values.
//
// Choices where a format or its arguments leave the rules:
// - a format that ends inside a directive keeps the text written before the
//   directive and ends there; nothing is read past its terminator;
// - a width that does not fit an INT (32768 and above) is not read, as one
//   above 65535: the directive shows as "%" and the first digit, and the
//   rest of it is copied as text;
// - a negative width through "*" other than -1 counts as no width;
// - a null string pointer places the empty string.
#include "text/y_text.h"

#include "str/y_str.h"
#include "text/y_move.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr INT NOFILL = -1;
constexpr INT NOWIDTH = -1;
constexpr std::size_t SCRATCH = 36; // the 32 binary digits of a 32-bit value

// The argument words as the directives take them, in order; a missing word
// reads as 0.
struct ARGS {
  const Y_ARG *NEXT;
  std::size_t LEFT;

  Y_ARG TAKE() {
    if (LEFT == 0)
      return 0;
    --LEFT;
    return *NEXT++;
  }
  UWORD TAKEWORD() { return static_cast<UWORD>(TAKE()); }
  // The value of a directive that takes `words` words: one word whole (it
  // may carry a pointer), two as a 32-bit value, the less significant first.
  Y_ARG TAKEVALUE(UBYTE words) {
    if (words == 2) {
      ULONG low = TAKEWORD();
      return low | static_cast<ULONG>(TAKEWORD()) << 16;
    }
    return words == 1 ? TAKE() : 0;
  }
};

// ---- Directive table ------------------------------------------------------
struct DIRECTIVE;
// A conversion writes the text of the value into the scratch area and
// returns its length.
typedef INT (*CONVERT)(const DIRECTIVE &d, Y_ARG value, TEXT *scratch);

struct DIRECTIVE {
  TEXT LETTER;
  UBYTE WORDS; // argument words taken
  // A known letter with a conversion: right after the "%" it is a whole
  // directive, placed at once.
  bool BARE;
  CONVERT CONV; // none for a string, which is placed from where it lies
};

INT PERCENT(const DIRECTIVE &, Y_ARG, TEXT *scratch) {
  *scratch = '%';
  return 1;
}
INT SIGNED16(const DIRECTIVE &, Y_ARG value, TEXT *scratch) {
  return Y_ITOB(scratch, static_cast<INT>(static_cast<UWORD>(value)));
}
INT SIGNED32(const DIRECTIVE &, Y_ARG value, TEXT *scratch) {
  return Y_LTOB(scratch, static_cast<LONG>(static_cast<ULONG>(value)));
}
template <UINT RADIX>
INT UNSIGNED16(const DIRECTIVE &, Y_ARG value, TEXT *scratch) {
  return Y_GTOB(scratch, static_cast<UWORD>(value), RADIX);
}
template <INT RADIX>
INT UNSIGNED32(const DIRECTIVE &, Y_ARG value, TEXT *scratch) {
  return Y_GLTOB(scratch, static_cast<ULONG>(value), RADIX);
}
INT CHARACTER(const DIRECTIVE &, Y_ARG value, TEXT *scratch) {
  *scratch = static_cast<TEXT>(value);
  return 1;
}
INT NOTEXT(const DIRECTIVE &, Y_ARG, TEXT *) { return 0; }

// The value's bytes, from the least or the most significant one.
INT RAW(TEXT *scratch, ULONG value, INT bytes, bool msbFirst) {
  for (INT i = 0; i < bytes; ++i) {
    INT shift = 8 * (msbFirst ? bytes - 1 - i : i);
    scratch[i] = static_cast<TEXT>(value >> shift);
  }
  return bytes;
}
INT LSBFIRST16(const DIRECTIVE &, Y_ARG value, TEXT *scratch) {
  return RAW(scratch, static_cast<UWORD>(value), 2, false);
}
INT LSBFIRST32(const DIRECTIVE &, Y_ARG value, TEXT *scratch) {
  return RAW(scratch, static_cast<ULONG>(value), 4, false);
}
INT MSBFIRST16(const DIRECTIVE &, Y_ARG value, TEXT *scratch) {
  return RAW(scratch, static_cast<UWORD>(value), 2, true);
}
INT MSBFIRST32(const DIRECTIVE &, Y_ARG value, TEXT *scratch) {
  return RAW(scratch, static_cast<ULONG>(value), 4, true);
}

// "%" and the letter.
INT UNKNOWN(const DIRECTIVE &d, Y_ARG, TEXT *scratch) {
  scratch[0] = '%';
  scratch[1] = d.LETTER;
  return 2;
}

// The letters that the formatter knows: letter, argument words, whether
// bare, conversion.
constexpr DIRECTIVE KNOWN[] = {
    {'%', 0, true, PERCENT},        {'d', 1, true, SIGNED16},
    {'D', 2, true, SIGNED32},       {'u', 1, true, UNSIGNED16<10>},
    {'U', 2, true, UNSIGNED32<10>}, {'x', 1, true, UNSIGNED16<16>},
    {'X', 2, true, UNSIGNED32<16>}, {'o', 1, true, UNSIGNED16<8>},
    {'O', 2, true, UNSIGNED32<8>},  {'b', 1, true, UNSIGNED16<2>},
    {'B', 2, true, UNSIGNED32<2>},  {'c', 1, true, CHARACTER},
    {'C', 2, true, CHARACTER},      {'s', 1, false, nullptr},
    {'S', 1, false, nullptr},       {'f', 0, true, NOTEXT},
    {'F', 0, true, NOTEXT},         {'w', 1, true, LSBFIRST16},
    {'W', 2, true, LSBFIRST32},     {'m', 1, true, MSBFIRST16},
    {'M', 2, true, MSBFIRST32},
};

// The directive of every character: the unknown one where the letters
// above have none.
constexpr auto DIRECTIVEOF = [] {
  std::array<DIRECTIVE, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c)
    table[c] = {static_cast<TEXT>(c), 0, false, UNKNOWN};
  for (const DIRECTIVE &d : KNOWN)
    table[static_cast<UBYTE>(d.LETTER)] = d;
  return table;
}();

// Typed calls check their formats against their arguments when compiled,
// by what each letter takes: the same words as here, for every character.
static_assert([] {
  for (std::size_t c = 0; c < DIRECTIVEOF.size(); ++c)
    if (DIRECTIVEOF[c].WORDS !=
        yformat::WORDSOF(yformat::TAKESOF(static_cast<TEXT>(c))))
      return false;
  return true;
}());

// The flag characters, each at the index of the alignment code it selects.
constexpr TEXT FLAGS[] = "-+=";
static_assert(Y_LEFT == 0 && Y_RIGHT == 1 && Y_CENTRE == 2);

// One past the alignment code of each flag character, by the character; 0
// for any other.
constexpr auto FLAGINDEX = [] {
  std::array<UBYTE, 256> index{};
  for (std::size_t i = 0; i + 1 < std::size(FLAGS); ++i)
    index[static_cast<UBYTE>(FLAGS[i])] = static_cast<UBYTE>(i + 1);
  return index;
}();

// What may stand between the "%" and the letter: a flag, "*", a width or a
// prefix. No known letter is one of them, so a known letter right after the
// "%" is a whole directive. (The known letters are "%" and ASCII letters,
// for which these plain tests agree with Y_ISDIGIT and Y_TOFOLD.)
constexpr bool STARTSFIELD(TEXT c) {
  return FLAGINDEX[static_cast<UBYTE>(c)] != 0 || c == '*' ||
         (c >= '0' && c <= '9') || c == 'l' || c == 'L';
}
static_assert(std::none_of(std::begin(KNOWN), std::end(KNOWN),
                           [](const DIRECTIVE &d) {
                             return STARTSFIELD(d.LETTER);
                           }));

// ---- One directive --------------------------------------------------------
struct FIELD {
  INT ALIGN = Y_RIGHT;
  INT FILL = NOFILL;
  INT WIDTH = NOWIDTH;
  TEXT LETTER = 0;
};

// Reads the flag, fill, width and "*" that stand at `f` into `field`,
// taking the words of "*" from `args`. Returns the position behind them, or
// null when the format ends after the flag.
const TEXT *READFIELD(const TEXT *f, ARGS &args, FIELD &field) {
  // Flag and fill.
  if (UBYTE flag = FLAGINDEX[static_cast<UBYTE>(*f)]; flag != 0) {
    field.ALIGN = static_cast<INT>(flag - 1);
    if (*++f == 0)
      return nullptr;
    field.FILL =
        *f == '*' ? static_cast<INT>(args.TAKEWORD()) : static_cast<INT>(*f);
    ++f;
  }
  // Width: digits, then "*", which overrides them. Y_STOI leaves the
  // position on the first digit when the width does not fit.
  if (Y_ISDIGIT(*f)) {
    if (*f == '0' && field.FILL == NOFILL)
      field.FILL = '0';
    INT width = NOWIDTH;
    if (Y_STOI(&f, &width) == 0)
      field.WIDTH = width;
  }
  if (*f == '*') {
    field.WIDTH = static_cast<INT>(args.TAKEWORD());
    ++f;
  }
  return f;
}

// Reads the directive that follows a "%" into `field`. Returns the position
// behind the letter, or null when the format ends before the letter.
const TEXT *READDIRECTIVE(const TEXT *f, ARGS &args, FIELD &field) {
  f = READFIELD(f, args, field);
  if (!f)
    return nullptr;
  if (field.FILL == NOFILL)
    field.FILL = ' ';
  // Prefix and letter.
  if (Y_TOFOLD(*f) == 'L') {
    ++f;
    field.LETTER = static_cast<TEXT>(Y_TOFOLD(*f));
  } else {
    field.LETTER = *f;
  }
  return field.LETTER == 0 ? nullptr : f + 1;
}

// ---- Output -----------------------------------------------------------------
// The text formatted so far; bytes go out in order and stop at the room
// left.
struct OUTPUT {
  TEXT *POS;
  std::size_t ROOM;

  void ADVANCE(std::size_t n) {
    POS += n;
    ROOM -= n;
  }
  // Text cut at the room left.
  void COPY(const TEXT *text, std::size_t length) {
    std::size_t n = length < ROOM ? length : ROOM;
    Y_SHORTMOVE(POS, text, n);
    ADVANCE(n);
  }
};

// Where formatting stands: the format position, the output and the
// argument words. The steps out of line take their part of it by value and
// give it back, so that the loop keeps it all in registers.
struct STATE {
  const TEXT *F;
  OUTPUT OUT;
  ARGS WORDS;
};

// Places a converted value with no width through the scratch area, cut at
// the room left.
[[gnu::noinline]] OUTPUT PUTCUT(OUTPUT out, const DIRECTIVE &d, Y_ARG value) {
  TEXT scratch[SCRATCH];
  out.COPY(scratch, static_cast<std::size_t>(d.CONV(d, value, scratch)));
  return out;
}

// Places a converted value with no width: its text as it stands. When the
// room left holds the longest text of any conversion, the value is
// converted straight into the output.
void PUTBARE(OUTPUT &out, const DIRECTIVE &d, Y_ARG value) {
  if (out.ROOM >= SCRATCH)
    out.ADVANCE(static_cast<std::size_t>(d.CONV(d, value, out.POS)));
  else
    out = PUTCUT(out, d, value);
}

// Reads the directive that follows a "%" with its field and places its
// value. The format position moves behind the directive, or becomes null
// when the format ends inside it.
[[gnu::noinline]] STATE PUTFIELD(STATE s) {
  FIELD field;
  s.F = READDIRECTIVE(s.F, s.WORDS, field);
  if (!s.F)
    return s;
  const DIRECTIVE &d = DIRECTIVEOF[static_cast<UBYTE>(field.LETTER)];
  Y_ARG value = s.WORDS.TAKEVALUE(d.WORDS);
  TEXT scratch[SCRATCH];
  const TEXT *text = scratch;
  INT length;
  if (d.CONV) {
    length = d.CONV(d, value, scratch);
  } else {
    text = Y_ARGPTR<const TEXT>(value);
    if (!text)
      text = "";
    length = Y_SLEN(text);
  }
  TEXT *end = Y_JTOBN(s.OUT.POS, s.OUT.ROOM, field.WIDTH, text, length,
                      field.ALIGN, field.FILL);
  s.OUT.ADVANCE(static_cast<std::size_t>(end - s.OUT.POS));
  return s;
}

} // namespace

std::size_t Y_ATOBN(TEXT *out, std::size_t limit, const TEXT *format,
                    const Y_ARG *args, std::size_t count) {
  STATE s{format, {out, limit}, {args, count}};
  for (;;) {
    // A run of literal text, up to a "%" or the terminator: the C library's
    // search reads it many bytes a step (never across a page past the
    // terminator), and a directive or the end right here needs no search.
    if (*s.F != 0 && *s.F != '%') {
      const TEXT *end = strchrnul(s.F + 1, '%');
      s.OUT.COPY(s.F, static_cast<std::size_t>(end - s.F));
      s.F = end;
    }
    if (*s.F == 0)
      break;
    const DIRECTIVE &d = DIRECTIVEOF[static_cast<UBYTE>(s.F[1])];
    if (d.BARE) [[likely]] {
      s.F += 2;
      PUTBARE(s.OUT, d, s.WORDS.TAKEVALUE(d.WORDS));
      continue;
    }
    ++s.F;
    s = PUTFIELD(s);
    if (!s.F)
      break;
  }
  return static_cast<std::size_t>(s.OUT.POS - out);
}

INT Y_ATOB(TEXT *out, const TEXT *format, const Y_ARG *args) {
  return static_cast<INT>(Y_ATOBN(out, SIZE_MAX, format, args, SIZE_MAX));
}

INT Y_VATOS(TEXT *out, const TEXT *format, const Y_ARG *args,
            std::size_t count) {
  std::size_t n = Y_ATOBN(out, SIZE_MAX, format, args, count);
  out[n] = 0;
  return static_cast<INT>(n);
}
