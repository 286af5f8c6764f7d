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
// returns its length; one whose text lies elsewhere points `elsewhere` at it.
typedef INT (*CONVERT)(const DIRECTIVE &d, Y_ARG value, TEXT *scratch,
                       const TEXT **elsewhere);

struct DIRECTIVE {
  TEXT LETTER;
  UBYTE WORDS; // argument words taken
  UINT RADIX;
  CONVERT CONV;
};

INT PERCENT(const DIRECTIVE &, Y_ARG, TEXT *scratch, const TEXT **) {
  *scratch = '%';
  return 1;
}
INT SIGNED16(const DIRECTIVE &, Y_ARG value, TEXT *scratch, const TEXT **) {
  return Y_ITOB(scratch, static_cast<INT>(static_cast<UWORD>(value)));
}
INT SIGNED32(const DIRECTIVE &, Y_ARG value, TEXT *scratch, const TEXT **) {
  return Y_LTOB(scratch, static_cast<LONG>(static_cast<ULONG>(value)));
}
INT UNSIGNED16(const DIRECTIVE &d, Y_ARG value, TEXT *scratch, const TEXT **) {
  return Y_GTOB(scratch, static_cast<UWORD>(value), d.RADIX);
}
INT UNSIGNED32(const DIRECTIVE &d, Y_ARG value, TEXT *scratch, const TEXT **) {
  return Y_GLTOB(scratch, static_cast<ULONG>(value), static_cast<INT>(d.RADIX));
}
INT CHARACTER(const DIRECTIVE &, Y_ARG value, TEXT *scratch, const TEXT **) {
  *scratch = static_cast<TEXT>(value);
  return 1;
}
INT STRING(const DIRECTIVE &, Y_ARG value, TEXT *, const TEXT **elsewhere) {
  const TEXT *s = Y_ARGPTR<const TEXT>(value);
  *elsewhere = s ? s : "";
  return Y_SLEN(*elsewhere);
}
INT NOTEXT(const DIRECTIVE &, Y_ARG, TEXT *, const TEXT **) { return 0; }

// The value's bytes, from the least or the most significant one.
INT RAW(TEXT *scratch, ULONG value, INT bytes, bool msbFirst) {
  for (INT i = 0; i < bytes; ++i) {
    INT shift = 8 * (msbFirst ? bytes - 1 - i : i);
    scratch[i] = static_cast<TEXT>(value >> shift);
  }
  return bytes;
}
INT LSBFIRST16(const DIRECTIVE &, Y_ARG value, TEXT *scratch, const TEXT **) {
  return RAW(scratch, static_cast<UWORD>(value), 2, false);
}
INT LSBFIRST32(const DIRECTIVE &, Y_ARG value, TEXT *scratch, const TEXT **) {
  return RAW(scratch, static_cast<ULONG>(value), 4, false);
}
INT MSBFIRST16(const DIRECTIVE &, Y_ARG value, TEXT *scratch, const TEXT **) {
  return RAW(scratch, static_cast<UWORD>(value), 2, true);
}
INT MSBFIRST32(const DIRECTIVE &, Y_ARG value, TEXT *scratch, const TEXT **) {
  return RAW(scratch, static_cast<ULONG>(value), 4, true);
}

// "%" and the letter.
INT UNKNOWN(const DIRECTIVE &d, Y_ARG, TEXT *scratch, const TEXT **) {
  scratch[0] = '%';
  scratch[1] = d.LETTER;
  return 2;
}

// The letters that the formatter knows: letter, argument words, radix,
// conversion.
constexpr DIRECTIVE KNOWN[] = {
    {'%', 0, 0, PERCENT},     {'d', 1, 10, SIGNED16},
    {'D', 2, 10, SIGNED32},   {'u', 1, 10, UNSIGNED16},
    {'U', 2, 10, UNSIGNED32}, {'x', 1, 16, UNSIGNED16},
    {'X', 2, 16, UNSIGNED32}, {'o', 1, 8, UNSIGNED16},
    {'O', 2, 8, UNSIGNED32},  {'b', 1, 2, UNSIGNED16},
    {'B', 2, 2, UNSIGNED32},  {'c', 1, 0, CHARACTER},
    {'C', 2, 0, CHARACTER},   {'s', 1, 0, STRING},
    {'S', 1, 0, STRING},      {'f', 0, 0, NOTEXT},
    {'F', 0, 0, NOTEXT},      {'w', 1, 0, LSBFIRST16},
    {'W', 2, 0, LSBFIRST32},  {'m', 1, 0, MSBFIRST16},
    {'M', 2, 0, MSBFIRST32},
};

// The directive of every character: the unknown one where the letters
// above have none.
constexpr auto DIRECTIVEOF = [] {
  std::array<DIRECTIVE, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c)
    table[c] = {static_cast<TEXT>(c), 0, 0, UNKNOWN};
  for (const DIRECTIVE &d : KNOWN)
    table[static_cast<UBYTE>(d.LETTER)] = d;
  return table;
}();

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

// ---- Literal text -----------------------------------------------------------
// The characters that end a run of literal text: a directive's "%" and the
// format's terminator.
constexpr auto LITERALSTOPS = [] {
  std::array<bool, 256> stops{};
  stops[0] = true;
  stops['%'] = true;
  return stops;
}();
bool ENDSLITERAL(const TEXT *f) { return LITERALSTOPS[static_cast<UBYTE>(*f)]; }

// The end of the literal text at `f`, looked for four characters a step;
// each is read only when none before it ended the run, so nothing past the
// terminator is read.
const TEXT *LITERALEND(const TEXT *f) {
  for (;; f += 4) {
    if (ENDSLITERAL(f))
      return f;
    if (ENDSLITERAL(f + 1))
      return f + 1;
    if (ENDSLITERAL(f + 2))
      return f + 2;
    if (ENDSLITERAL(f + 3))
      return f + 3;
  }
}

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

// A flag, a width or "*": more than a letter follows the "%".
bool STARTSFIELD(TEXT c) {
  return FLAGINDEX[static_cast<UBYTE>(c)] != 0 || Y_ISDIGIT(c) || c == '*';
}

// Reads the directive that follows a "%" into `field`. Returns the position
// behind the letter, or null when the format ends before the letter.
const TEXT *READDIRECTIVE(const TEXT *f, ARGS &args, FIELD &field) {
  if (STARTSFIELD(*f)) [[unlikely]] {
    f = READFIELD(f, args, field);
    if (!f)
      return nullptr;
  }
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

// The text of the directive's value, as its conversion gives it.
INT CONVERTVALUE(const FIELD &field, ARGS &args, TEXT *scratch,
                 const TEXT **elsewhere) {
  const DIRECTIVE &d = DIRECTIVEOF[static_cast<UBYTE>(field.LETTER)];
  return d.CONV(d, args.TAKEVALUE(d.WORDS), scratch, elsewhere);
}

// Copies `n` bytes; the areas may overlap. Short runs, the usual case, go in
// two moves of a power of two that together cover them, both read before
// either is written.
void COPYBYTES(TEXT *to, const TEXT *from, std::size_t n) {
  auto twoMoves = [&](auto word) {
    decltype(word) head, tail;
    std::memcpy(&head, from, sizeof word);
    std::memcpy(&tail, from + n - sizeof word, sizeof word);
    std::memcpy(to, &head, sizeof word);
    std::memcpy(to + n - sizeof word, &tail, sizeof word);
  };
  if (n > 16)
    std::memmove(to, from, n);
  else if (n >= 8)
    twoMoves(std::uint64_t{});
  else if (n >= 4)
    twoMoves(std::uint32_t{});
  else if (n >= 2)
    twoMoves(std::uint16_t{});
  else if (n == 1)
    *to = *from;
}

// The text formatted so far; bytes go out in order and stop at the room
// left.
struct OUTPUT {
  TEXT *POS;
  std::size_t ROOM;

  void ADVANCE(std::size_t n) {
    POS += n;
    ROOM -= n;
  }
  // Literal text, cut at the room left.
  void COPY(const TEXT *text, std::size_t length) {
    std::size_t n = length < ROOM ? length : ROOM;
    COPYBYTES(POS, text, n);
    ADVANCE(n);
  }
};

// The text of a value into its field.
void PLACE(OUTPUT &out, const FIELD &field, const TEXT *text, INT length) {
  TEXT *end = Y_JTOBN(out.POS, out.ROOM, field.WIDTH, text, length, field.ALIGN,
                      field.FILL);
  out.ADVANCE(static_cast<std::size_t>(end - out.POS));
}

// Places the directive's value. A field with no width takes its text as it
// stands, so a value converted straight into the output, when the room holds
// the longest text of any conversion, is already in place.
void PUTVALUE(OUTPUT &out, const FIELD &field, ARGS &args) {
  const TEXT *elsewhere = nullptr;
  if (field.WIDTH < 0 && out.ROOM >= SCRATCH) {
    INT length = CONVERTVALUE(field, args, out.POS, &elsewhere);
    if (elsewhere)
      PLACE(out, field, elsewhere, length);
    else
      out.ADVANCE(static_cast<std::size_t>(length));
    return;
  }
  TEXT scratch[SCRATCH];
  INT length = CONVERTVALUE(field, args, scratch, &elsewhere);
  PLACE(out, field, elsewhere ? elsewhere : scratch, length);
}

} // namespace

std::size_t Y_ATOBN(TEXT *out, std::size_t limit, const TEXT *format,
                    const Y_ARG *args, std::size_t count) {
  ARGS words{args, count};
  OUTPUT text{out, limit};
  const TEXT *f = format;
  for (;;) {
    const TEXT *literal = f;
    f = LITERALEND(f);
    if (f != literal)
      text.COPY(literal, static_cast<std::size_t>(f - literal));
    if (*f == 0)
      break;
    FIELD field;
    f = READDIRECTIVE(f + 1, words, field);
    if (!f)
      break;
    PUTVALUE(text, field, words);
  }
  return static_cast<std::size_t>(text.POS - out);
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
