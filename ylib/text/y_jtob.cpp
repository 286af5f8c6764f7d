// Field placement: one converted value into its field.
#include "text/y_text.h"

#include "str/y_str.h"

#include <cstdint>

namespace {

// The part of a field still to be written: its bytes go out in order and
// stop at the room left.
struct FIELDOUT {
  TEXT *POS;
  std::size_t ROOM;

  std::size_t TAKE(UINT wanted) {
    std::size_t n = wanted < ROOM ? wanted : ROOM;
    ROOM -= n;
    return n;
  }
  void FILL(UINT count, INT fill) {
    POS = Y_BFIL(POS, static_cast<UINT>(TAKE(count)), fill);
  }
  void COPY(const TEXT *text, UINT count) {
    POS = Y_BCPY(POS, text, static_cast<UINT>(TAKE(count)));
  }
};

// Fill bytes in front of the text; the rest of the padding goes behind it,
// so that centring puts an odd byte in front.
UINT FRONTPADDING(INT align, UINT padding) {
  switch (align) {
  case Y_LEFT:
    return 0;
  case Y_CENTRE:
    return static_cast<UINT>(padding - (padding >> 1));
  default:
    return padding;
  }
}

} // namespace

TEXT *Y_JTOBN(TEXT *out, std::size_t room, INT width, const TEXT *text,
              INT length, INT align, INT fill) {
  UINT n = length < 0 ? 0 : static_cast<UINT>(length);
  FIELDOUT field{out, room};
  if (width < 0) { // the field is the text: no padding
    field.COPY(text, n);
    return field.POS;
  }
  UINT w = static_cast<UINT>(width);
  if (n > w)
    n = w;
  UINT padding = static_cast<UINT>(w - n);
  UINT front = FRONTPADDING(align, padding);
  field.FILL(front, fill);
  field.COPY(text, n);
  field.FILL(static_cast<UINT>(padding - front), fill);
  return field.POS;
}

TEXT *Y_JTOB(TEXT *out, INT width, const TEXT *text, INT length, INT align,
             INT fill) {
  return Y_JTOBN(out, SIZE_MAX, width, text, length, align, fill);
}
