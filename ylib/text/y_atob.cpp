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
  // Two words, the less significant first.
  ULONG TAKELONG() {
    ULONG low = TAKEWORD();
    return low | static_cast<ULONG>(TAKEWORD()) << 16;
  }
};

// ---- Directive table ------------------------------------------------------
// A conversion writes the value's text into the scratch area, or points
// `text` elsewhere, and returns the text's length.
typedef INT (*CONVERT)(ARGS &args, UINT radix, TEXT *scratch,
                       const TEXT **text);

INT PERCENT(ARGS &, UINT, TEXT *scratch, const TEXT **) {
  *scratch = '%';
  return 1;
}
INT SIGNED16(ARGS &args, UINT, TEXT *scratch, const TEXT **) {
  return Y_ITOB(scratch, static_cast<INT>(args.TAKEWORD()));
}
INT SIGNED32(ARGS &args, UINT, TEXT *scratch, const TEXT **) {
  return Y_LTOB(scratch, static_cast<LONG>(args.TAKELONG()));
}
INT UNSIGNED16(ARGS &args, UINT radix, TEXT *scratch, const TEXT **) {
  return Y_GTOB(scratch, args.TAKEWORD(), radix);
}
INT UNSIGNED32(ARGS &args, UINT radix, TEXT *scratch, const TEXT **) {
  return Y_GLTOB(scratch, args.TAKELONG(), static_cast<INT>(radix));
}
INT CHAR16(ARGS &args, UINT, TEXT *scratch, const TEXT **) {
  *scratch = static_cast<TEXT>(args.TAKEWORD());
  return 1;
}
INT CHAR32(ARGS &args, UINT, TEXT *scratch, const TEXT **) {
  *scratch = static_cast<TEXT>(args.TAKELONG());
  return 1;
}
INT STRING(ARGS &args, UINT, TEXT *, const TEXT **text) {
  const TEXT *s = Y_ARGPTR<const TEXT>(args.TAKE());
  *text = s ? s : "";
  return Y_SLEN(*text);
}
INT NOTEXT(ARGS &, UINT, TEXT *, const TEXT **) { return 0; }

// The value's bytes, from the least or the most significant one.
INT RAW(TEXT *scratch, ULONG value, INT bytes, bool msbFirst) {
  for (INT i = 0; i < bytes; ++i) {
    INT shift = 8 * (msbFirst ? bytes - 1 - i : i);
    scratch[i] = static_cast<TEXT>(value >> shift);
  }
  return bytes;
}
INT LSBFIRST16(ARGS &args, UINT, TEXT *scratch, const TEXT **) {
  return RAW(scratch, args.TAKEWORD(), 2, false);
}
INT LSBFIRST32(ARGS &args, UINT, TEXT *scratch, const TEXT **) {
  return RAW(scratch, args.TAKELONG(), 4, false);
}
INT MSBFIRST16(ARGS &args, UINT, TEXT *scratch, const TEXT **) {
  return RAW(scratch, args.TAKEWORD(), 2, true);
}
INT MSBFIRST32(ARGS &args, UINT, TEXT *scratch, const TEXT **) {
  return RAW(scratch, args.TAKELONG(), 4, true);
}

struct DIRECTIVE {
  TEXT LETTER;
  CONVERT CONV;
  UINT RADIX;
};
constexpr DIRECTIVE DIRECTIVES[] = {
    {'%', PERCENT, 0},     {'d', SIGNED16, 10},   {'D', SIGNED32, 10},
    {'u', UNSIGNED16, 10}, {'U', UNSIGNED32, 10}, {'x', UNSIGNED16, 16},
    {'X', UNSIGNED32, 16}, {'o', UNSIGNED16, 8},  {'O', UNSIGNED32, 8},
    {'b', UNSIGNED16, 2},  {'B', UNSIGNED32, 2},  {'c', CHAR16, 0},
    {'C', CHAR32, 0},      {'s', STRING, 0},      {'S', STRING, 0},
    {'f', NOTEXT, 0},      {'F', NOTEXT, 0},      {'w', LSBFIRST16, 0},
    {'W', LSBFIRST32, 0},  {'m', MSBFIRST16, 0},  {'M', MSBFIRST32, 0},
};

// One past the index of each letter's directive, by the letter; 0 for none.
constexpr auto DIRECTIVEINDEX = [] {
  std::array<UBYTE, 256> index{};
  for (std::size_t i = 0; i < std::size(DIRECTIVES); ++i)
    index[static_cast<UBYTE>(DIRECTIVES[i].LETTER)] = static_cast<UBYTE>(i + 1);
  return index;
}();

const DIRECTIVE *FINDDIRECTIVE(TEXT letter) {
  UBYTE i = DIRECTIVEINDEX[static_cast<UBYTE>(letter)];
  return i == 0 ? nullptr : &DIRECTIVES[i - 1];
}

// The flag characters, each at the index of the alignment code it selects.
const TEXT FLAGS[] = "-+=";
static_assert(Y_LEFT == 0 && Y_RIGHT == 1 && Y_CENTRE == 2);

// ---- One directive --------------------------------------------------------
struct FIELD {
  INT ALIGN = Y_RIGHT;
  INT FILL = NOFILL;
  INT WIDTH = NOWIDTH;
  TEXT LETTER = 0;
};

// Reads the directive that follows a "%" into `field`, taking the words of
// "*" from `args`. Returns the position behind the letter, or null when the
// format ends before the letter.
const TEXT *READDIRECTIVE(const TEXT *f, ARGS &args, FIELD &field) {
  // Flag and fill.
  if (INT align = Y_SLOC(FLAGS, *f); align >= 0) {
    field.ALIGN = align;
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

// The text of the directive's value; an unknown letter shows as "%" and the
// letter.
INT CONVERTVALUE(const FIELD &field, ARGS &args, TEXT *scratch,
                 const TEXT **text) {
  *text = scratch;
  if (const DIRECTIVE *d = FINDDIRECTIVE(field.LETTER))
    return d->CONV(args, d->RADIX, scratch, text);
  scratch[0] = '%';
  scratch[1] = field.LETTER;
  return 2;
}

} // namespace

std::size_t Y_ATOBN(TEXT *out, std::size_t limit, const TEXT *format,
                    const Y_ARG *args, std::size_t count) {
  ARGS words{args, count};
  TEXT *pos = out;
  std::size_t room = limit;
  const TEXT *f = format;
  for (;;) {
    for (; *f != 0 && *f != '%'; ++f)
      if (room > 0) {
        *pos++ = *f;
        --room;
      }
    if (*f == 0)
      break;
    FIELD field;
    f = READDIRECTIVE(f + 1, words, field);
    if (!f)
      break;
    TEXT scratch[SCRATCH];
    const TEXT *text;
    INT length = CONVERTVALUE(field, words, scratch, &text);
    TEXT *end =
        Y_JTOBN(pos, room, field.WIDTH, text, length, field.ALIGN, field.FILL);
    room -= static_cast<std::size_t>(end - pos);
    pos = end;
  }
  return static_cast<std::size_t>(pos - out);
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
