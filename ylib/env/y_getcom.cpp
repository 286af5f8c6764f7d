// The command tail from the program prefix.
#include "env/y_env.h"

#include "msdos/y_msdos.h"
#include "pc.h"
#include "str/y_str.h"

namespace {

constexpr UWORD TAILLENGTH = 0x80; // byte: length of the tail, CR not counted
constexpr UWORD TAILTEXT = 0x81;   // the tail, ended by CR
constexpr UWORD PREFIXSIZE = 0x100;
// The most tail bytes the prefix can hold; a larger length byte is cut to
// it, so that the caller's 128 bytes always suffice.
constexpr UWORD TAILROOM = PREFIXSIZE - TAILTEXT;

UWORD TAILSIZE() {
  auto *length = static_cast<const UBYTE *>(PC_REALPTR(Y_PSP, TAILLENGTH, 1));
  if (!length)
    return 0;
  return *length < TAILROOM ? *length : TAILROOM;
}

} // namespace

void Y_GETCOM(TEXT *buffer) {
  UWORD n = TAILSIZE();
  auto *tail = static_cast<const TEXT *>(PC_REALPTR(Y_PSP, TAILTEXT, n));
  if (!tail) {
    *buffer = 0;
    return;
  }
  *Y_BCPY(buffer, tail, n) = 0;
}
